// Generation-checked handles for the kit's objects (private to the kit).
//
// A handle is the address of one element of the table's handle space: an
// array of empty Handle objects, `span` of them per slot. A record added to
// slot s in generation g is reached through element s * span + (g mod span).
// Removing the record moves the slot to the next generation, so every handle
// given out before names an element that no live record answers to: calls on
// it are refused. A handle goes on being refused until its slot has been
// reused `span` times; only then can it name the slot's record again. The
// handle objects hold no data and are never read: member functions only use
// their address. Freed slots are reused oldest first, which keeps reuse of any
// one slot as rare as the table allows. The handle space with its generations
// outlives the table and serves the next table of its size, so a handle of a
// released system is refused as any stale one.
#pragma once

#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace FMOD::Studio::Kit {

template <typename Handle, typename Record>
class HandleTable {
 public:
  HandleTable(uint32_t slotCount, uint32_t span)
      : space_(takeSpace(slotCount, span)), slots_(slotCount), live_((slotCount + 63) / 64, 0) {
    for (uint32_t i = 0; i < slotCount; ++i) free_.push_back(i);
  }

  // The handle space outlives the table: a later table of the same size takes
  // it over with its generations, so handles of an ended table stay refused.
  ~HandleTable() {
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
      if (slots_[slot]) ++space_->generations[slot];
    }
    spareSpaces().push_back(std::move(space_));
  }

  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The new record's handle, or null when every slot is taken. The handle
  // lives until remove(); the record belongs to the table.
  Handle* add(Record record) {
    if (free_.empty()) return nullptr;
    const uint32_t slot = free_.front();
    free_.pop_front();
    slots_[slot].emplace(std::move(record));
    live_[slot / 64] |= bitOf(slot);
    ++count_;
    return handleOf(slot);
  }

  // The record a handle names, or null for a stale, foreign or null handle.
  // Borrowed; valid until the record is removed.
  Record* find(const Handle* handle) {
    const std::optional<uint32_t> slot = slotOf(handle);
    return slot ? &*slots_[*slot] : nullptr;
  }
  const Record* find(const Handle* handle) const {
    const std::optional<uint32_t> slot = slotOf(handle);
    return slot ? &*slots_[*slot] : nullptr;
  }

  bool owns(const Handle* handle) const {
    const std::less<const Handle*> before;
    const Handle* first = space_->handles.get();
    const Handle* end = first + slots_.size() * space_->span;
    return handle != nullptr && !before(handle, first) && before(handle, end);
  }

  // Ends the record; its handle and every copy of it turn stale.
  void remove(const Handle* handle) {
    const std::optional<uint32_t> slot = slotOf(handle);
    if (!slot) return;
    slots_[*slot].reset();
    live_[*slot / 64] &= ~bitOf(*slot);
    ++space_->generations[*slot];
    --count_;
    free_.push_back(*slot);
  }

  // Calls f(handle, record) for every live record in slot order. f must not
  // add or remove records.
  template <typename F>
  void forEach(F&& f) {
    for (uint32_t word = 0; word < live_.size(); ++word) {
      for (uint64_t bits = live_[word]; bits != 0; bits &= bits - 1) {
        const uint32_t slot = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
        f(handleOf(slot), *slots_[slot]);
      }
    }
  }

  size_t count() const { return count_; }

 private:
  struct Space {
    uint32_t span = 0;
    std::unique_ptr<Handle[]> handles;
    std::vector<uint32_t> generations;  // per slot
  };

  // Never destroyed, like the runtime list: tables may go in static
  // destructors at exit.
  static std::vector<std::unique_ptr<Space>>& spareSpaces() {
    static auto* spares = new std::vector<std::unique_ptr<Space>>();
    return *spares;
  }

  static std::unique_ptr<Space> takeSpace(uint32_t slotCount, uint32_t span) {
    std::vector<std::unique_ptr<Space>>& spares = spareSpaces();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
      if ((*it)->span == span && (*it)->generations.size() == slotCount) {
        std::unique_ptr<Space> space = std::move(*it);
        spares.erase(it);
        return space;
      }
    }
    auto space = std::make_unique<Space>();
    space->span = span;
    space->handles.reset(new Handle[static_cast<size_t>(slotCount) * span]);
    space->generations.assign(slotCount, 0);
    return space;
  }

  static uint64_t bitOf(uint32_t slot) { return uint64_t{1} << (slot % 64); }

  Handle* handleOf(uint32_t slot) const {
    return space_->handles.get() + static_cast<size_t>(slot) * space_->span + space_->generations[slot] % space_->span;
  }

  std::optional<uint32_t> slotOf(const Handle* handle) const {
    if (!owns(handle)) return std::nullopt;
    const size_t element = static_cast<size_t>(handle - space_->handles.get());
    const uint32_t slot = static_cast<uint32_t>(element / space_->span);
    if (!slots_[slot] || handleOf(slot) != handle) return std::nullopt;
    return slot;
  }

  std::unique_ptr<Space> space_;
  std::vector<std::optional<Record>> slots_;
  // A bit per slot, set while it holds a record: the walk over the live
  // records reads these words, not every slot.
  std::vector<uint64_t> live_;
  std::deque<uint32_t> free_;
  size_t count_ = 0;
};

}  // namespace FMOD::Studio::Kit
