// The "AttackLine" component: the slash of an attack, a black half-clear line
// across the whole screen through the rub entity (named by "rub") that swells
// to a peak width and thins away. "onAttack" with a direction letter ("L",
// "T", "R") starts it. Drawn in the overlay pass in logical screen points.
// Without its rub entity (never named, never found, or destroyed) nothing
// starts or draws. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentAttackLine : public Vesk::Component {
 public:
  enum AttackState : int32_t { IDLE, EXPANDING, CONTRACTING };

  ComponentAttackLine() = default;
  ~ComponentAttackLine() override = default;
  void load(const TiXmlElement& element) override;
  void setEntity(Vesk::Entity* entity) override;

  int32_t getAttackState() const { return attackState; }
  float getLineWidth() const { return lineWidth; }
  // The alpha byte of a line of this intensity: 25 to 128.
  static uint8_t alphaOf(float intensity);

  // data1: the direction letter (a std::string).
  void onAttack(void* data);
  void onUpdate(void* data);
  void onOverlayRender(void* data);

 private:
  std::string rubName;
  Vesk::WeakEntityRef rubEntity;
  float expandVelocity = 350.0f;
  float expandPeak = 40.0f;
  float contractVelocity = 320.0f;
  int32_t attackState = IDLE;
  float lineIntensity = 0.0f;
  float lineWidth = 0.0f;
  Vesk::Colour lineColour{0, 0, 0, 255};
  Vesk::Vector3 lineAnchor;
  std::array<Vesk::TConnection<ComponentAttackLine>, 3> connections;
};

// Registers ComponentAttackLine under "AttackLine"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentAttackLine(Vesk::ComponentFactoryTable& table);
