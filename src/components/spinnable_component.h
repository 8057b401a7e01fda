// The "Spinnable" component: its entity turns with the finger around its own
// screen position. Each frame the spin speed eases toward a target speed and
// the rotation it sends the entity ("onSetRotation") advances by it; while
// the finger is down and user interaction is on, the target comes from how
// far the finger's direction turned since the last sample (at most every
// 0.05 s), otherwise it is the base speed. Changes of speed are reported to
// the scripts ("onSpinSpeed", with the speed's place between the bounds when
// both are finite). Presses reach it only as the entity's "onClick" and
// "onClickUp" (from its event-listener component).
//
// XML children: "MaxSpeed", "MinSpeed", "BaseSpeed" (decimal texts; no text
// leaves the value). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentSpinnable : public Component {
 public:
  ComponentSpinnable() = default;
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  float getSpeed() const { return speed; }
  float getTargetSpeed() const { return targetSpeed; }
  float getRotation() const { return rotation; }
  float getMinSpeed() const { return minSpeed; }
  float getMaxSpeed() const { return maxSpeed; }
  float getBaseSpeed() const { return baseSpeed; }
  bool isEnabled() const { return enabled; }
  bool isUserInteraction() const { return userInteraction; }
  bool isTouching() const { return touching; }

  void onUpdate(void* data);
  void onClick(void* data);
  void onClickUp(void* data);
  void onStartSpinnable(void* data);
  void onStopSpinnable(void* data);
  void onStartUserInteraction(void* data);
  void onStopUserInteraction(void* data);
  void onSetMaxSpeed(void* data);
  void onSetMinSpeed(void* data);
  void onSetBaseSpeed(void* data);
  void onGetMaxSpeed(void* data);
  void onGetMinSpeed(void* data);
  void onGetBaseSpeed(void* data);

 private:
  // The unit vector from the owner's screen position to the finger; the last
  // direction when the finger is exactly on that position.
  Vector3 fingerDirection() const;
  // The target speed and easing time of this frame.
  void chooseTarget(float& easing);
  void reportSpeed();

  bool touching = false;
  float speed = 0.0f;
  float previousSpeed = 0.0f;
  float targetSpeed = 0.0f;
  float pressRotation = 0.0f;
  float rotation = 0.0f;
  Vector3 lastDirection;
  float minSpeed = -std::numeric_limits<float>::infinity();
  float maxSpeed = std::numeric_limits<float>::infinity();
  float baseSpeed = 0.0f;
  float lastSampleTime = 0.0f;
  bool enabled = true;
  bool userInteraction = false;
  std::array<TConnection<ComponentSpinnable>, 13> connections;
};

// Registers ComponentSpinnable under "Spinnable"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentSpinnable(ComponentFactoryTable& table);

}  // namespace Vesk
