// The "Gourd" component: floats its entity in a slow figure eight about a
// centre that rests on a base entity. A scare ("onGetScared") or an
// appearance ("onAppear") kicks the centre upward; the kick dies away under
// damping, and once the centre is slow it glides back to the base, its speed
// ramping up over one second. The base is held by a weak reference: a gourd
// whose base is gone stands still. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentGourd : public Vesk::Component {
 public:
  ComponentGourd() = default;
  void setEntity(Vesk::Entity* entity) override;
  // Attributes "HorizontalScale", "VerticalScale", "SpeedScale" and "Range";
  // an absent or non-numeric one keeps its default. A "SpeedScale" that
  // leaves no finite phase (0) is refused with an error line.
  void load(const TiXmlElement& element) override;

  const Vesk::Vector3& getCentre() const { return centre; }
  const Vesk::Vector3& getVelocity() const { return velocity; }
  float getFloatTime() const { return floatTime; }
  float getSpeedScale() const { return speedScale; }
  bool isRunning() const { return running; }

  void onUpdate(void* data);
  // data1: a phase offset in seconds (float).
  void onStart(void* data);
  void onStop(void* data);
  // data1: the base entity.
  void onSetBase(void* data);
  void onGetScared(void* data);
  void onAppear(void* data);
  void onResetGourdFloat(void* data);

  // The marker of returnStart: the next glide step starts a new ramp.
  static constexpr float kNoReturn = std::numeric_limits<float>::max();

 private:
  void drift(float dt, const Vesk::Vector3& basePosition);
  float returnRamp(float step);

  Vesk::WeakEntityRef base;
  Vesk::Vector3 centre;
  Vesk::Vector3 velocity;
  bool running = false;
  float horizontalScale = 10.0f;
  float verticalScale = 1.4f;
  float speedScale = 0.19f;
  float range = 6.0f;
  float floatTime = kQuarterTurn / 0.19f;
  float returnStart = kNoReturn;
  float returnRampDuration = 1.0f;
  std::array<Vesk::TConnection<ComponentGourd>, 7> connections;

  static constexpr float kQuarterTurn = 1.5707964f;
};

// Registers ComponentGourd under "Gourd"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentGourd(Vesk::ComponentFactoryTable& table);
