// The "TheRub" component: turns the single-finger touch (slot 0, wherever it
// lands on the screen) into a direction around its entity, one of twelve
// sectors or the centre, with its distance and angle, fast moves as attacks,
// and a lift 0.1 s after the finger leaves (cancelled by a quick re-touch).
// It tells only the scene's scripts: "notifyEntity" calls and fields of the
// entity's script object. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"
#include "engine/vector3.h"

class ComponentTheRub : public Vesk::Component {
 public:
  enum Quadrant : int32_t { LB, LL, LT, TL, TT, TR, RT, RR, RB, BL, BB, BR, C, LIFT, NONE };

  ComponentTheRub() = default;
  ~ComponentTheRub() override = default;
  void setEntity(Vesk::Entity* entity) override;

  // The code of a touch at this screen position; writes its angle (radians,
  // counter-clockwise from the right, 0 to under 2 pi) and distance from the
  // entity. An angle in no sector (NaN) keeps the current code.
  int32_t getQuadrant(const Vesk::Vector3& touch, float* angle, float* distance) const;
  // The sector of an angle in radians; fallback for one in none (NaN).
  static int32_t sectorOf(float angle, int32_t fallback);
  // The code's name as the scripts see it; null for NONE.
  static const char* nameOf(int32_t code);

  int32_t getCurrentQuadrant() const { return quadrant; }

  void onButtonPressed(void* data);
  void onButtonHeld(void* data);
  void onButtonReleased(void* data);
  void onUpdate(void* data);

 private:
  void setQuadrant(int32_t code);
  void setDistance(float distance) const;
  void setAngle(float angle) const;
  // Reports distance and angle of touch 0; its code.
  int32_t reportTouch();

  int32_t quadrant = NONE;
  float pendingLiftTime = std::numeric_limits<float>::infinity();
  bool startedOnRub = false;
  float centreRadius = 30.0f;
  std::array<Vesk::TConnection<ComponentTheRub>, 4> connections;
};

// Registers ComponentTheRub under "TheRub"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentTheRub(Vesk::ComponentFactoryTable& table);
