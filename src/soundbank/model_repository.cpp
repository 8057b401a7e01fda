/*
 * Keeps one slot for each kind and GUID and counts how many listings of the merged banks name it.
 * Merging records a change for every item, so that a failure can be rolled back from the newest to
 * the oldest; removing a bank lowers the counts and frees the slots that reach zero. The key map
 * leads to a slot number, and a slot's generation tells handles to its present use from stale
 * ones.
 */
#include "soundbank/model_repository.h"

#include <cstring>
#include <new>
#include <utility>

namespace Vesk::SoundBank {

ModelRepository::Key ModelRepository::keyOf(uint16_t type, const Guid& guid) {
  Key key{type, {}};
  std::memcpy(key.second.data(), &guid.data1, 4);
  std::memcpy(key.second.data() + 4, &guid.data2, 2);
  std::memcpy(key.second.data() + 6, &guid.data3, 2);
  std::memcpy(key.second.data() + 8, guid.data4, 8);
  return key;
}

FMOD_RESULT ModelRepository::mergeItem(const std::shared_ptr<const ModelItem>& item, Change& change) {
  const Key key = keyOf(item->type, item->guid);
  auto found = byKey_.find(key);
  if (found == byKey_.end()) {
    const bool fromFree = !free_.empty();
    if (!fromFree) slots_.emplace_back();  // may throw: nothing has changed yet
    change.slot = fromFree ? free_.back() : static_cast<uint32_t>(slots_.size() - 1);
    if (fromFree) free_.pop_back();
    change.kind = Change::Kind::added;
    change.slotFromFree = fromFree;
    // The item is stored before the map grows because undo takes the key from it; if emplace
    // throws, undo's erase simply finds nothing.
    slots_[change.slot].item = item;
    slots_[change.slot].listings = 1;
    byKey_.emplace(key, change.slot);
    return FMOD_OK;
  }
  change.slot = found->second;
  Slot& slot = slots_[found->second];
  // Stays true for waves, so the wave loaded first is kept.
  bool equal = true;
  if (item->type != kWaveType) {
    if (FMOD_RESULT r = comparer_.compare(*slot.item, *item, &equal); r != FMOD_OK) return r;
  }
  // Equal: the loaded item stays and the new one is dropped. Different: the
  // new one takes over the slot, so every handle now names it.
  if (!equal) change.replaced = std::exchange(slot.item, item);
  ++slot.listings;
  change.kind = Change::Kind::listed;
  return FMOD_OK;
}

void ModelRepository::undo(const Change& change) {
  if (change.kind == Change::Kind::none) return;
  Slot& slot = slots_[change.slot];
  if (change.kind == Change::Kind::listed) {
    --slot.listings;
    if (change.replaced) slot.item = change.replaced;
    return;
  }
  // The key must be taken before the item is reset. The generation can stay, as no handle was
  // given out during the failed merge.
  byKey_.erase(keyOf(slot.item->type, slot.item->guid));
  slot.item.reset();
  slot.listings = 0;
  // Undone newest first, so a slot appended is the last one; one taken from
  // free_ goes back where its place still is.
  if (change.slotFromFree) {
    free_.push_back(change.slot);
  } else {
    slots_.pop_back();
  }
}

FMOD_RESULT ModelRepository::merge(const BankModel& bank) {
  if (holds(bank)) return FMOD_ERR_INTERNAL;
  std::vector<Change> changes;
  FMOD_RESULT result = FMOD_OK;
  try {
    forEachItem(bank, [&](const std::shared_ptr<const ModelItem>& item) {
      if (result != FMOD_OK) return;
      // Recorded before the merge, so that an exception halfway still leaves undo a change to work
      // on.
      changes.emplace_back();
      result = mergeItem(item, changes.back());
    });
    if (result == FMOD_OK) banks_.insert(&bank);
  } catch (const std::bad_alloc&) {
    result = FMOD_ERR_MEMORY;
  }
  if (result != FMOD_OK) {
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) undo(*change);
  }
  return result;
}

void ModelRepository::removeItem(const ModelItem& item) {
  auto found = byKey_.find(keyOf(item.type, item.guid));
  if (found == byKey_.end()) return;
  Slot& slot = slots_[found->second];
  if (--slot.listings > 0) return;
  slot.item.reset();
  // A handle {3, 1} stops resolving once slot 3 moves to generation 2, even when another item
  // reuses the slot.
  ++slot.generation;
  free_.push_back(found->second);
  byKey_.erase(found);
}

void ModelRepository::remove(const BankModel& bank) {
  if (banks_.erase(&bank) == 0) return;
  // Walks the bank's arrays, so they must still hold the items that were merged.
  forEachItem(bank, [&](const std::shared_ptr<const ModelItem>& item) { removeItem(*item); });
}

ItemHandle ModelRepository::find(uint16_t type, const Guid& guid) const {
  auto found = byKey_.find(keyOf(type, guid));
  if (found == byKey_.end()) return {};
  return {found->second, slots_[found->second].generation};
}

const ModelItem* ModelRepository::resolve(const ItemHandle& handle) const {
  if (handle.generation == 0 || handle.slot >= slots_.size()) return nullptr;
  const Slot& slot = slots_[handle.slot];
  return slot.generation == handle.generation ? slot.item.get() : nullptr;
}

}  // namespace Vesk::SoundBank
