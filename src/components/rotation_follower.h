// The "RotationFollower" component: sets its entity's rotation each
// "onUpdate" from one source, in this order of precedence: the device's tilt
// (the input driver's gravity angle plus an offset), another entity's
// rotation, a constant spin, or a turn toward a target angle. It tells the
// scripts the angle it applied ("onRotationFollow"; not for the spin). The
// rotation goes out as "onSetRotation" (to the sprite and text components);
// with InventoryTilt it is sent as -90 minus the angle. A named target is
// looked up once and then held through a weak reference: once that entity is
// destroyed the component stops following it and turns nothing more.
//
// XML: children Speed, Offset, ConstantRotation (numbers; without text the
// value stays), FollowGravity and InventoryTilt (flags by presence), and the
// attribute "entity". Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class ComponentRotationFollower : public Component {
 public:
  ComponentRotationFollower() = default;
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  // Sends the angle (or -90 minus it with InventoryTilt), wrapped into
  // [0, 360), as "onSetRotation".
  void applyRotation(float degrees);

  const std::string& getTargetName() const { return targetName; }
  Entity* getTarget() const { return target.get(); }
  bool isFollowingGravity() const { return followGravity; }
  float getTargetRotation() const { return targetRotation; }
  float getSpeed() const { return speed; }
  float getOffset() const { return offset; }
  float getConstantRotation() const { return constantRotation; }
  bool hasInventoryTilt() const { return inventoryTilt; }
  bool isStarted() const { return started; }

  // Global "onUpdate": the rotation step.
  void onUpdate(void* data);
  // "onSetTargetRotation": data1 the angle (a float), clamped to [1, 359]
  // unless data2 is not 0.
  void onSetTargetRotation(void* data);
  void onShouldFollowGravity(void* data);
  void onStartRotationFollower(void* data);
  void onStopRotationFollower(void* data);
  void onSetConstantRotation(void* data);
  // "onShouldRotateConstant": data1 the spin rate factor (a float).
  void onShouldRotateConstant(void* data);

 private:
  // Copies the target's rotation; false when there is no target to copy.
  bool followTarget();

  std::string targetName;
  WeakEntityRef target;
  bool followGravity = false;
  bool constantRotationFlag = false;
  float constantRotation = 0.0f;
  float targetRotation = 0.0f;
  float speed = 0.0f;
  float offset = 0.0f;
  bool inventoryTilt = false;
  bool started = true;
  std::array<TConnection<ComponentRotationFollower>, 7> connections;
};

// Registers ComponentRotationFollower under "RotationFollower"; 1 when added,
// 0 when the name was taken.
int32_t registerComponentRotationFollower(ComponentFactoryTable& table);

}  // namespace Vesk
