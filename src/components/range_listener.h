// The "RangeListener" component: watches other entities, named in its scene
// file and looked up at its first frame step, and tells the scripts when one
// of them comes within a distance band around its own entity ("onInRange")
// and when the one in range leaves it with no other watched entity in the
// band ("onOutOfRange"). Distances are measured in x and y only; both bounds
// are inclusive. Watched entities are held weakly: a destroyed one is never
// read, and the one in range that is destroyed counts as having left.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class ComponentRangeListener : public Component {
 public:
  ComponentRangeListener() = default;
  void setEntity(Entity* entity) override;
  ~ComponentRangeListener() override = default;
  // "name" (the notice name), "Entity" children (names to watch) and "Range":
  // its text is the upper bound with a lower bound of 0; without text its
  // "High" (no upper bound when missing) and "Low" (0 when missing) children.
  // Without a "Range" the band is the same as an empty one: from 0 up, with
  // no upper bound.
  void load(const TiXmlElement& element) override;

  float getHigh() const { return high; }
  float getLow() const { return low; }
  // The watched entity in range, borrowed; null when none (or destroyed).
  Entity* getCurrent() const { return current.get(); }
  // The offset last sent, valid while the component lives.
  const Vector3& getOffset() const { return offset; }

  // Handlers: the global "onUpdate", then the entity's
  // "onSetRangeListenerEntityName" (data1: a string), "onSetRangeListenerRange"
  // (data1: a float, the upper bound; the lower becomes 0) and "onRenotify".
  void onUpdate(void* data);
  void onSetEntityName(void* data);
  void onSetRange(void* data);
  void onRenotify(void* data);

 private:
  // The offset of the watched entity from the own entity in x and y (z = 0),
  // when it is in the band.
  bool inRange(const Entity& watchedEntity, Vector3& difference) const;
  // The first watched entity in range, with its offset; null when none.
  Entity* firstInRange(Vector3& difference) const;
  // "onInRange" while an entity is in range, else "onOutOfRange", with the
  // notice name (nil when empty) and the offset.
  void sendNotice() const;

  std::string noticeName;
  float high = std::numeric_limits<float>::infinity();
  float low = 0.0f;
  std::vector<std::string> entityNames;
  std::vector<WeakEntityRef> watched;
  WeakEntityRef current;
  // Set while an entity is in range, so that its destruction reads as leaving.
  bool hasCurrent = false;
  Vector3 offset;
  std::array<TConnection<ComponentRangeListener>, 4> connections;
};

// Registers ComponentRangeListener under "RangeListener"; 1 when added, 0
// when the name was taken.
int32_t registerComponentRangeListener(ComponentFactoryTable& table);

}  // namespace Vesk
