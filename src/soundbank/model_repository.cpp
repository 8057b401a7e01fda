#include "soundbank/model_repository.h"

#include <cstring>

namespace Vesk::SoundBank {

ModelRepository::Key ModelRepository::keyOf(uint16_t type, const Guid& guid) {
  Key key{type, {}};
  std::memcpy(key.second.data(), &guid.data1, 4);
  std::memcpy(key.second.data() + 4, &guid.data2, 2);
  std::memcpy(key.second.data() + 6, &guid.data3, 2);
  std::memcpy(key.second.data() + 8, guid.data4, 8);
  return key;
}

FMOD_RESULT ModelRepository::mergeItem(const std::shared_ptr<const ModelItem>& item) {
  const Key key = keyOf(item->type, item->guid);
  auto found = byKey_.find(key);
  if (found == byKey_.end()) {
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[slot].item = item;
    slots_[slot].listings = 1;
    byKey_.emplace(key, slot);
    return FMOD_OK;
  }
  Slot& slot = slots_[found->second];
  bool equal = true;
  if (item->type != kWaveType) {
    if (FMOD_RESULT r = comparer_.compare(*slot.item, *item, &equal); r != FMOD_OK) return r;
  }
  // Equal: the loaded item stays and the new one is dropped. Different: the
  // new one takes over the slot, so every handle now names it.
  if (!equal) slot.item = item;
  ++slot.listings;
  return FMOD_OK;
}

FMOD_RESULT ModelRepository::merge(const BankModel& bank) {
  FMOD_RESULT result = FMOD_OK;
  forEachItem(bank, [&](const std::shared_ptr<const ModelItem>& item) {
    if (result == FMOD_OK) result = mergeItem(item);
  });
  return result;
}

void ModelRepository::removeItem(const ModelItem& item) {
  auto found = byKey_.find(keyOf(item.type, item.guid));
  if (found == byKey_.end()) return;
  Slot& slot = slots_[found->second];
  if (--slot.listings > 0) return;
  slot.item.reset();
  ++slot.generation;
  free_.push_back(found->second);
  byKey_.erase(found);
}

void ModelRepository::remove(const BankModel& bank) {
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
