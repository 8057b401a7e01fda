// The "VerticalBarGate" component: lifts a barred gate straight up to open it
// and lowers it to close it, at the speed the scripts set, between its closed
// position (the owner's position when attached) and a lift height above it,
// and jitters it sideways by a stepped noise at the rate the scripts set. At
// the top it tells the script "onGateOpened", at the bottom "onGateClosed",
// and stops. The shown height lags the lift by one frame. No XML settings.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentVerticalBarGate : public Vesk::Component {
 public:
  ComponentVerticalBarGate() = default;
  void setEntity(Vesk::Entity* entity) override;

  // The position without the jitter (only y changes), and the closed one;
  // the component's own, valid while it lives.
  const Vesk::Vector3& getCurrent() const { return current; }
  const Vesk::Vector3& getRest() const { return rest; }
  float getLiftSpeed() const { return liftSpeed; }
  float getLiftHeight() const { return liftHeight; }
  float getShakeSpeed() const { return shakeSpeed; }

  // data1: the step in seconds (times the time scale).
  void onUpdate(void* data);
  // Questions, answered with a float: 1 or 0, and the lift in [0, 1].
  void onIsOpen(void* data);
  void onIsClosed(void* data);
  void onGetLiftProgress(void* data);
  // data1: a float.
  void onSetGateShakeSpeed(void* data);
  void onSetGateLiftSpeed(void* data);
  void onSetGateLiftHeight(void* data);

 private:
  void lift(float dt);

  Vesk::Vector3 current;
  Vesk::Vector3 rest;
  float shakeSpeed = 0.0f;  // noise steps a second
  float liftHeight = 111.0f;
  float liftSpeed = 0.0f;  // units a second; positive lifts, negative lowers
  std::array<Vesk::TConnection<ComponentVerticalBarGate>, 7> connections;
};

// Registers ComponentVerticalBarGate under "VerticalBarGate"; 1 when added, 0
// when the name was taken.
int32_t registerComponentVerticalBarGate(Vesk::ComponentFactoryTable& table);
