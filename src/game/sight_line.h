// The "SightLine" component: draws, in the world pass, a dotted line of small
// white squares from its entity towards an entity of interest that the
// scripts name ("onSetInterest"), at equal spacing strictly between the two.
// The entity of interest is held by a weak reference: once it is destroyed
// the line draws nothing. Square counts and sizes from scripts are capped, so
// no request can make a frame draw without bound. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentSightLine : public Vesk::Component {
 public:
  // Most squares a line draws, and the largest square side.
  static constexpr uint32_t kMaxSquareCount = 1024;
  static constexpr uint32_t kMaxSquareSize = 4096;

  ComponentSightLine() = default;
  void setEntity(Vesk::Entity* entity) override;

  uint32_t getSquareCount() const { return squareCount; }
  uint32_t getSquareSize() const { return squareSize; }
  float getAlpha() const { return alpha; }
  // Borrowed; null when unset or destroyed.
  Vesk::Entity* getInterest() const { return interest.get(); }

  // The squares of one frame, queued with the 2-D driver.
  void render(void* data);
  // data1: a float, kept as it is.
  void onSetAlpha(void* data);
  void onGetAlpha(void* data);
  // data1: a float, truncated toward zero (negative and NaN give 0) and capped.
  void onSetSquareCount(void* data);
  void onSetSquareSize(void* data);
  // data1: the entity; anything else (null included) switches the line off.
  void onSetInterest(void* data);

 private:
  uint32_t squareCount = 3;
  uint32_t squareSize = 2;  // the drawn side is 2 * (squareSize / 2)
  Vesk::WeakEntityRef interest;
  float alpha = 1.0f;
  std::array<Vesk::TConnection<ComponentSightLine>, 6> connections;
};

// Registers ComponentSightLine under "SightLine"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentSightLine(Vesk::ComponentFactoryTable& table);
