// The "FingerShadow" component: fades its entity (a soft shadow kept under the
// finger by a follow component) in while a finger is on the screen and out
// after it lifts, and swells it when the finger stays down long. Any touch
// anywhere drives it (the global touch events); every frame it sends the owner
// "onSetAlpha" and "onSetScale", changed or not. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentFingerShadow : public Vesk::Component {
 public:
  ComponentFingerShadow() = default;
  void setEntity(Vesk::Entity* entity) override;

  // The running time of the last press or release (0 before any), and whether
  // the last was a release (the initial state counts as one).
  float getChangeTime() const { return changeTime; }
  bool isReleased() const { return released; }

  void onButtonPressed(void* data);
  void onButtonReleased(void* data);
  void onUpdate(void* data);

 private:
  float rampDuration = 0.5f;
  float maxAlpha = 0.3f;
  float maxScale = 1.5f;
  float changeTime = 0.0f;
  bool released = true;
  std::array<Vesk::TConnection<ComponentFingerShadow>, 3> connections;
};

// Registers ComponentFingerShadow under "FingerShadow"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentFingerShadow(Vesk::ComponentFactoryTable& table);
