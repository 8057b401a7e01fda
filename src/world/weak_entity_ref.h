// Weak references to entities, for whatever keeps an entity it does not own
// (components watching another entity, cutscene subjects, cameras, particles).
// A reference is {slot index, generation} into one table of live entities; it
// reads null from the moment the entity is destroyed, even while the entity's
// memory is kept until the dispatch on the stack returns, and a slot reused by
// a newer entity never answers an older reference. Zero is the null reference.
// Main thread only.
#pragma once

#include <cstdint>

namespace Vesk {

class Entity;

class WeakEntityRef {
 public:
  WeakEntityRef() = default;
  // A reference to the entity; null for a null or already destroyed entity.
  WeakEntityRef(const Entity* entity);  // NOLINT: converting on purpose

  // The entity, borrowed; null when the reference is empty or the entity has
  // been destroyed. Read it again after anything that may destroy entities.
  Entity* get() const;
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = WeakEntityRef(); }

  // Same slot and generation: references to one entity compare equal.
  bool operator==(const WeakEntityRef& other) const = default;

 private:
  friend class EntitySlot;
  WeakEntityRef(uint32_t slotIndex, uint32_t slotGeneration) : index(slotIndex), generation(slotGeneration) {}

  uint32_t index = 0;
  uint32_t generation = 0;
};

// An entity's entry in the table that weak references read. Made with the
// entity; release() (at the latest in its destructor) makes every reference
// to it read null and frees the slot for reuse under a new generation.
class EntitySlot {
 public:
  explicit EntitySlot(Entity* owner);
  ~EntitySlot() { release(); }
  EntitySlot(const EntitySlot&) = delete;
  EntitySlot& operator=(const EntitySlot&) = delete;

  void release();
  bool isReleased() const { return index == 0; }
  // A reference to the owner; null once released.
  WeakEntityRef reference() const;

 private:
  uint32_t index = 0;
};

}  // namespace Vesk
