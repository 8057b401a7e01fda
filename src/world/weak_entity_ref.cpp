#include "world/weak_entity_ref.h"

#include <vector>

#include "world/entity.h"

namespace Vesk {

namespace {

struct Slot {
  Entity* entity = nullptr;
  uint32_t generation = 1;
};

struct SlotTable {
  // Slot 0 is never handed out: index 0 is the null reference.
  std::vector<Slot> slots{Slot{}};
  std::vector<uint32_t> freeSlots;
};

// Never destroyed, so entities that outlive static destruction (singletons
// torn down at exit) can still release their slot.
SlotTable& table() {
  static auto* slots = new SlotTable;
  return *slots;
}

}  // namespace

WeakEntityRef::WeakEntityRef(const Entity* entity) {
  if (entity != nullptr) *this = entity->getWeakRef();
}

Entity* WeakEntityRef::get() const {
  if (index == 0) return nullptr;
  const SlotTable& slots = table();
  if (index >= slots.slots.size()) return nullptr;
  const Slot& slot = slots.slots[index];
  return slot.generation == generation ? slot.entity : nullptr;
}

EntitySlot::EntitySlot(Entity* owner) {
  SlotTable& slots = table();
  if (slots.freeSlots.empty()) {
    index = static_cast<uint32_t>(slots.slots.size());
    slots.slots.push_back(Slot{});
  } else {
    index = slots.freeSlots.back();
    slots.freeSlots.pop_back();
  }
  slots.slots[index].entity = owner;
}

void EntitySlot::release() {
  if (index == 0) return;
  Slot& slot = table().slots[index];
  slot.entity = nullptr;
  // A slot whose generation would wrap to 0 is retired rather than reused, so
  // an old reference can never match a new entity.
  if (++slot.generation != 0) table().freeSlots.push_back(index);
  index = 0;
}

WeakEntityRef EntitySlot::reference() const {
  if (index == 0) return {};
  return WeakEntityRef(index, table().slots[index].generation);
}

}  // namespace Vesk
