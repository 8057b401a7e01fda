/*
 * Two hash tables with linear probing: one gives each distinct event name a number, the other
 * finds the signal for an object and a name number. Both start at 64 slots and double before they
 * pass half full, which leaves the free slot that ends an unsuccessful probe. Erasing a signal's
 * entry closes the gap, so later probes still reach the entries behind it.
 */
#include "services/signal_tables.h"

#include <functional>
#include <utility>

namespace Vesk {

namespace {

constexpr std::size_t kFirstSize = 64;

}  // namespace

std::size_t EventNames::probe(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots.size() - 1;
  // The mask can stand in for a modulo because the slot count is always a power of two.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.number == kNone || (slot.hash == hash && names[slot.number - 1] == name)) return i;
  }
}

uint32_t EventNames::find(std::string_view name) const {
  if (slots.empty()) return kNone;
  return slots[probe(name, std::hash<std::string_view>{}(name))].number;
}

uint32_t EventNames::intern(std::string_view name) {
  const std::size_t hash = std::hash<std::string_view>{}(name);
  if (!slots.empty()) {
    if (const uint32_t known = slots[probe(name, hash)].number; known != kNone) return known;
  }
  // With 64 slots the 32nd name still fits; for the 33rd, 66 > 64 doubles the table to 128.
  if ((names.size() + 1) * 2 > slots.size()) {
    std::vector<Slot> old(slots.empty() ? kFirstSize : slots.size() * 2);
    old.swap(slots);
    for (const Slot& slot : old) {
      if (slot.number != kNone) slots[probe(names[slot.number - 1], slot.hash)] = slot;
    }
  }
  names.emplace_back(name);
  const auto number = static_cast<uint32_t>(names.size());
  // Probed afresh, since growth changes the mask. The first name gets 1, hence the number - 1 when
  // indexing names.
  slots[probe(name, hash)] = Slot{hash, number};
  return number;
}

std::size_t ObjectSignalTable::home(const void* object, uint32_t name) const {
  // Addresses are aligned and names small: mix both over the whole word.
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) ^ (static_cast<uint64_t>(name) * 0xC2B2AE3D27D4EB4Full);
  // The mask keeps only low bits, so the high ones are folded down first.
  h ^= h >> 32;
  return static_cast<std::size_t>(h) & (slots.size() - 1);
}

std::size_t ObjectSignalTable::probe(const void* object, uint32_t name) const {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = home(object, name);; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.signal == nullptr || (slot.object == object && slot.name == name)) return i;
  }
}

Signal* ObjectSignalTable::find(const void* object, uint32_t name) const {
  if (slots.empty()) return nullptr;
  return slots[probe(object, name)].signal;
}

void ObjectSignalTable::insert(const void* object, uint32_t name, Signal* signal) {
  if ((count + 1) * 2 > slots.size()) {
    std::vector<Slot> old(slots.empty() ? kFirstSize : slots.size() * 2);
    old.swap(slots);
    for (const Slot& slot : old) {
      if (slot.signal != nullptr) slots[probe(slot.object, slot.name)] = slot;
    }
  }
  // Expects a non-null signal, as null marks a free slot, and a pair not yet present, as count
  // rises on every call.
  slots[probe(object, name)] = Slot{object, name, signal};
  ++count;
}

void ObjectSignalTable::erase(const void* object, uint32_t name) {
  if (slots.empty()) return;
  std::size_t hole = probe(object, name);
  if (slots[hole].signal == nullptr) return;
  --count;
  // Moves back every later entry of the run that the hole would hide from
  // its home slot, so probes stop at no gap that was not there before.
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = (hole + 1) & mask; slots[i].signal != nullptr; i = (i + 1) & mask) {
    const std::size_t wanted = home(slots[i].object, slots[i].name);
    // Whether wanted lies cyclically in (hole, i]: then the entry stays.
    const bool stays = hole <= i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
    // With the hole at 5, an entry at 6 whose home is 5 moves back and the hole becomes 6; one at
    // 7 whose home is 7 stays.
    if (stays) continue;
    slots[hole] = slots[i];
    hole = i;
  }
  slots[hole] = Slot{};
}

void ObjectSignalTable::clear() {
  // With no slots left, find returns null and the next insert starts again at 64.
  slots.clear();
  count = 0;
}

}  // namespace Vesk
