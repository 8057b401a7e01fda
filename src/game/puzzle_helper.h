// The "PuzzleHelper" component: steers a small creature through a puzzle.
// Each frame it moves its owner by its velocity (capped below the top of its
// box, locked axes held, stopping on a destination it reaches), then picks
// the first mode that applies: follow a finger, go to the destination, orbit
// an entity, wander inside the box, or stand still. It reports a direction
// label when it changes ("onDirectionChanged") and the speed every frame
// ("onSpeedChanged"), optionally fades and scales the owner by the distance
// to a near entity or by another entity's progress between two points, and
// warns when a dragged creature lags behind the finger ("onDragError").
// Entities it watches are held by weak references. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentPuzzleHelper : public Vesk::Component {
 public:
  ComponentPuzzleHelper() = default;
  void setEntity(Vesk::Entity* entity) override;
  // A child "Rect" sets the wander box; the wander goal stays at the origin
  // until "onSetConfines" draws one inside a box. A box that cannot be used
  // is told when the component is attached.
  void load(const TiXmlElement& element) override;

  const Vesk::Vector3& getVelocity() const { return velocity; }
  const Vesk::Vector3& getDestination() const { return destination; }
  const Vesk::Rect& getConfines() const { return confines; }
  float getSpeed() const { return speed; }
  int32_t getCursorSlot() const { return cursorSlot; }
  bool isGoingToDestination() const { return goingToDestination; }
  bool isWandering() const { return wandering; }
  float getFadeNearDistance() const { return fadeNearDistance; }
  float getFadeFarDistance() const { return fadeFarDistance; }
  bool isLocked(char axis) const { return axis == 'x' ? lockX : axis == 'y' ? lockY : axis == 'z' && lockZ; }

  // The label of a velocity: "NW" (+x, +y), "NE" (+x, y <= 0), "SE"
  // (x <= 0, +y), "SW" (otherwise, standing still included). The texts live
  // as long as the program.
  static const char* directionLabel(const Vesk::Vector3& velocity);
  // (value - near) / (far - near) within [0, 1]; for equal ends, 1 beyond
  // them and 0 up to them.
  static float fraction(float value, float nearEnd, float farEnd);

  void onUpdate(void* data);
  void onStartWander(void* data);
  void onStopWander(void* data);
  // data1: the touch slot as a float; only 0 and 1 are taken.
  void onFollowCursor(void* data);
  void onStopFollowCursor(void* data);
  void onGoToDestination(void* data);      // data1: Vector3
  void onStopGoToDestination(void* data);
  void onOrbit(void* data);                // data1: entity; data2: radius
  void onStopOrbit(void* data);
  void onSetConfines(void* data);          // data1: Rect
  void onConstrainAxis(void* data);        // data1: text of the locked letters
  void onSetSpeed(void* data);
  void onSetDragErrorNotifier(void* data);  // data1: axis text; data2: threshold
  void onSetFadeNearAlphas(void* data);
  void onSetFadeNearDistances(void* data);
  void onSetScaleNearScales(void* data);   // data1, data2: Vector3
  void onSetScaleNearDistances(void* data);
  void onSetNearEntity(void* data);
  void onSetProgressionEntity(void* data);
  void onSetProgressionPoints(void* data);  // data1: axis text; data2, data3: Vector3

 private:
  // Each of these is false once the owner is gone (a script or a listener
  // destroyed it); the caller then returns at once.
  bool steer();
  bool applyEffects(float fadeT, float scaleT);
  // Toward the goal at this speed; standing still on the goal itself.
  static Vesk::Vector3 toward(const Vesk::Vector3& goal, const Vesk::Vector3& from, float speed);

  Vesk::Rect confines;
  // Where the XML's box stands in its file, for the warning at attachment.
  std::string confinesFrom;
  Vesk::Vector3 velocity;
  Vesk::Vector3 destination;
  Vesk::WeakEntityRef orbitEntity;
  Vesk::WeakEntityRef nearEntity;
  Vesk::WeakEntityRef progressionEntity;
  const char* lastDirection = nullptr;
  float speed = 9.0f;
  float followFactor = 0.3f;
  float orbitRadius = 10.0f;
  bool wandering = false;
  bool goingToDestination = false;
  char dragErrorAxis = 0;
  float dragErrorThreshold = 0.0f;
  int32_t cursorSlot = -1;
  float fadeNearAlpha = 1.0f;
  float fadeFarAlpha = 1.0f;
  float fadeNearDistance = 0.0f;
  float fadeFarDistance = 0.0f;
  Vesk::Vector3 scaleNearScale{1.0f, 1.0f, 1.0f};
  Vesk::Vector3 scaleFarScale{1.0f, 1.0f, 1.0f};
  float scaleNearDistance = 0.0f;
  float scaleFarDistance = 0.0f;
  Vesk::Vector3 progressionStart;
  Vesk::Vector3 progressionEnd;
  char progressionAxis = 0;
  bool lockX = false;
  bool lockY = false;
  bool lockZ = false;
  std::array<Vesk::TConnection<ComponentPuzzleHelper>, 20> connections;
};

// Registers ComponentPuzzleHelper under "PuzzleHelper"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentPuzzleHelper(Vesk::ComponentFactoryTable& table);
