// The "Follow" component: keeps its entity at another entity's position, or
// at a touch slot, plus an offset, on chosen axes only. It runs in the global
// "onLateUpdate" pass, after everything moved in "onUpdate", and only while
// started. A named target is looked up once, at the first step that needs
// it, and then held through a weak reference: once that entity is destroyed
// nothing is followed until "onSetFollow" names a target again. Positions
// convert between the screen and the world where one of the two entities is
// a HUD element and the other is not (a touch is on the screen).
//
// XML: attribute "entity" (the target's name), attribute "only" (the axes:
// the letters x, y, z it holds; none gives no axis), child "Pointer" with
// attribute "index" (a touch slot; read only without "entity"), child
// "Started" (start at once), "Vector" children (the offset; the last wins).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class ComponentFollow : public Component {
 public:
  static constexpr int32_t kAxisX = 1;
  static constexpr int32_t kAxisY = 2;
  static constexpr int32_t kAxisZ = 4;
  static constexpr int32_t kAllAxes = kAxisX | kAxisY | kAxisZ;

  // The axis mask of a text: each of the letters x, y, z anywhere in it adds
  // its axis.
  static int32_t axesOf(const std::string& letters);

  ComponentFollow() = default;
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  const std::string& getTargetName() const { return targetName; }
  // The followed entity; null before the lookup and once it is destroyed.
  Entity* getTarget() const { return target.get(); }
  int32_t getAxes() const { return axes; }
  int32_t getPointer() const { return pointer; }
  const Vector3& getOffset() const { return offset; }
  bool isStarted() const { return started; }

  // Global "onLateUpdate": the follow step.
  void onLateUpdate(void* data);
  // "onSetFollow": data1 the target's name (a std::string) or null to keep
  // it, data2 the offset (a Vector3) or null to keep it.
  void onSetFollow(void* data);
  // "onSetFollowOffset": data1 the offset (a Vector3).
  void onSetFollowOffset(void* data);
  // "onGetFollowOffset": answers the address of the offset field.
  void onGetFollowOffset(void* data);
  void onStartFollow(void* data);
  void onStopFollow(void* data);
  // "onSetFollowFlags": data1 the axis letters (a std::string).
  void onSetFollowFlags(void* data);

 private:
  // The point to follow this frame; false when there is none.
  bool followedPoint(Entity& own, Vector3& point);

  std::string targetName;
  WeakEntityRef target;
  int32_t axes = kAllAxes;
  int32_t pointer = -1;
  Vector3 offset;
  bool started = false;
  std::array<TConnection<ComponentFollow>, 7> connections;
};

// Registers ComponentFollow under "Follow"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentFollow(ComponentFactoryTable& table);

}  // namespace Vesk
