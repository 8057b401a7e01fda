/*
 * Drives an entity by a velocity that one update chooses and the next one applies. The event
 * handlers mostly store settings or switch modes; onUpdate() moves the owner, lets steer() pick
 * the next velocity, then derives alpha and scale through applyEffects(). Trips and wandering
 * share one destination field, so the end of a trip is also the first goal of a wanderer.
 * Notifications can run code that destroys the owner, so after those sent in mid-update the code
 * checks that it survived and unwinds before touching the component again.
 */
#include "game/puzzle_helper.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <string>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "drivers/input_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

using Handler = Vesk::Handler<ComponentPuzzleHelper>;
constexpr std::array<Handler, 20> kHandlers{{
    {"onUpdate", true, &ComponentPuzzleHelper::onUpdate},
    {"onStartWander", false, &ComponentPuzzleHelper::onStartWander},
    {"onStopWander", false, &ComponentPuzzleHelper::onStopWander},
    {"onFollowCursor", false, &ComponentPuzzleHelper::onFollowCursor},
    {"onStopFollowCursor", false, &ComponentPuzzleHelper::onStopFollowCursor},
    {"onGoToDestination", false, &ComponentPuzzleHelper::onGoToDestination},
    {"onStopGoToDestination", false, &ComponentPuzzleHelper::onStopGoToDestination},
    {"onOrbit", false, &ComponentPuzzleHelper::onOrbit},
    {"onStopOrbit", false, &ComponentPuzzleHelper::onStopOrbit},
    {"onSetConfines", false, &ComponentPuzzleHelper::onSetConfines},
    {"onConstrainAxis", false, &ComponentPuzzleHelper::onConstrainAxis},
    {"onSetSpeed", false, &ComponentPuzzleHelper::onSetSpeed},
    {"onSetDragErrorNotifier", false, &ComponentPuzzleHelper::onSetDragErrorNotifier},
    {"onSetFadeNearAlphas", false, &ComponentPuzzleHelper::onSetFadeNearAlphas},
    {"onSetFadeNearDistances", false, &ComponentPuzzleHelper::onSetFadeNearDistances},
    {"onSetScaleNearScales", false, &ComponentPuzzleHelper::onSetScaleNearScales},
    {"onSetScaleNearDistances", false, &ComponentPuzzleHelper::onSetScaleNearDistances},
    {"onSetNearEntity", false, &ComponentPuzzleHelper::onSetNearEntity},
    {"onSetProgressionEntity", false, &ComponentPuzzleHelper::onSetProgressionEntity},
    {"onSetProgressionPoints", false, &ComponentPuzzleHelper::onSetProgressionPoints},
}};

// One full turn every 4 seconds.
constexpr float kOrbitDegreesPerSecond = 90.0f;
// Orbiting uses this fixed speed; onSetSpeed affects trips and wandering.
constexpr float kOrbitChaseSpeed = 5.0f;
// Within this distance of its wander goal the creature draws a new one.
constexpr float kWanderReach = 5.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// The first letter of a text word; 0 for an empty or missing text.
char firstLetter(const Vesk::Event& event, Vesk::Event::Word word) {
  const std::string* text = event.pointer<const std::string>(word);
  return text != nullptr && !text->empty() ? (*text)[0] : 0;
}

float wordFloat(const Vesk::Event& event, Vesk::Event::Word word) { return Vesk::wordToFloat(event.at(word)); }

}  // namespace

void ComponentPuzzleHelper::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  checkBox("PuzzleHelper", confines, confinesFrom);
}

void ComponentPuzzleHelper::load(const TiXmlElement& element) {
  const TiXmlElement* rect = element.FirstChildElement("Rect");
  if (rect == nullptr) return;
  Vesk::readRect(confines, rect);
  confinesFrom = Vesk::placeInFile(*rect, *rect);
}

const char* ComponentPuzzleHelper::directionLabel(const Vesk::Vector3& v) {
  if (v.x > 0.0f) return v.y > 0.0f ? "NW" : "NE";
  return v.y > 0.0f ? "SE" : "SW";
}

float ComponentPuzzleHelper::fraction(float value, float nearEnd, float farEnd) {
  // Equal ends would divide by zero, so they act as a step instead.
  if (nearEnd == farEnd) return value > farEnd ? 1.0f : 0.0f;
  // The ends may run in either direction: 250 between 300 and 100 gives (-50) / (-200) = 0.25,
  // just as 150 does between 100 and 300.
  const float t = (value - nearEnd) / (farEnd - nearEnd);
  // Written as a negation so that a NaN, which fails every comparison, gives 0 as well.
  if (!(t > 0.0f)) return 0.0f;
  return t < 1.0f ? t : 1.0f;
}

Vesk::Vector3 ComponentPuzzleHelper::toward(const Vesk::Vector3& goal, const Vesk::Vector3& from, float speed) {
  Vesk::Vector3 d = goal - from;
  // A zero vector has no direction to normalize, so being exactly on the goal is handled first.
  if (d.squaredMagnitude() == 0.0f) return Vesk::Vector3();
  return d.normalize() * speed;
}

void ComponentPuzzleHelper::onUpdate(void* data) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  const float dt = eventFloat(data);
  const Vesk::Vector3 current = self->getPosition();
  Vesk::Vector3 p = current + velocity * dt;
  // Only the top edge holds the creature back here; the other sides matter just for drawing wander
  // goals.
  if (confines.isValid() && p.y > confines.topLeft.y) p.y = confines.topLeft.y;
  // The locks come after the cap, so a locked y keeps its present value even above the box.
  if (lockX) p.x = current.x;
  if (lockY) p.y = current.y;
  if (lockZ) p.z = current.z;
  // Arrival means closer than 1 unit, or a step that ends farther away than it began, which
  // catches overshooting. On a line with the destination at 10, a step from 9 to 12 raises the
  // distance from 1 to 2, and the creature is put on 10.
  if (goingToDestination && (destination.getDistanceBetween(p) > destination.getDistanceBetween(current) ||
                             destination.getSquaredDistanceBetween(p) < 1.0f)) {
    // The trip is ended before listeners hear of it, so that a new destination set from
    // "onReachedDestination" stays in force.
    goingToDestination = false;
    velocity = Vesk::Vector3();
    self->setPosition(destination, false);
    if (!ownerSurvives(*this, [&] { notifyEntity("onReachedDestination"); })) return;
  } else {
    self->setPosition(p, false);
  }
  if (!steer()) return;

  // Read again because listeners called since the move may have shifted the owner.
  const Vesk::Vector3 position = self->getPosition();
  // A living near entity takes precedence; the progression entity counts only without one.
  if (const Vesk::Entity* near = nearEntity.get()) {
    const float d = near->getPosition().getDistanceBetween(position);
    if (!applyEffects(fraction(d, fadeNearDistance, fadeFarDistance), fraction(d, scaleNearDistance, scaleFarDistance))) {
      return;
    }
  } else if (const Vesk::Entity* progressing = progressionEntity.get(); progressing != nullptr && progressionAxis != 0) {
    // One axis of the watched entity sets the progress for fade and scale alike. With start x 100
    // and end x 300, an entity at x 150 gives 0.25.
    const float t = fraction(progressing->getPosition().getAxis(progressionAxis), progressionStart.getAxis(progressionAxis),
                             progressionEnd.getAxis(progressionAxis));
    if (!applyEffects(t, t)) return;
  }

  if (cursorSlot != -1 && dragErrorAxis != 0) {
    const float a = self->getPosition().getAxis(dragErrorAxis);
    const float b = Vesk::cursorWorldPosition(0).getAxis(dragErrorAxis);
    // This is the last step, and nothing of the component is used after it, so no survival check
    // follows.
    if (std::fabs(a - b) >= dragErrorThreshold) notifyEntity("onDragError");
  }
}

// Needs an attached owner, which onUpdate() has checked. The order of the branches is the priority
// of the modes: a lower mode stays switched on and takes over again when those above it end.
bool ComponentPuzzleHelper::steer() {
  const Vesk::Entity* self = getEntity();
  const Vesk::Vector3 position = self->getPosition();
  if (cursorSlot != -1) {
    // The pull grows with the distance, so the creature slows as it nears the finger: 100 units
    // away gives a velocity of 30 at the default factor of 0.3.
    velocity = (Vesk::cursorWorldPosition(cursorSlot) - position) * followFactor;
  } else if (goingToDestination) {
    velocity = toward(destination, position, speed);
  } else if (const Vesk::Entity* orbited = orbitEntity.get()) {
    const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
    // The angle comes from the running time and not from the creature, so orbiters of the same
    // entity and radius chase the same point. At 1 s the angle is 90 degrees and the point lies
    // one radius along +y.
    const float theta = (time != nullptr ? time->getRunningTimeInSeconds() : 0.0f) * kOrbitDegreesPerSecond *
                        kDegreesToRadians;
    const Vesk::Vector3 goal =
        orbited->getPosition() + Vesk::Vector3(std::cos(theta), std::sin(theta), 0.0f) * orbitRadius;
    velocity = toward(goal, position, kOrbitChaseSpeed);
  } else if (wandering) {
    // Without a usable box no new goal can be drawn, and the creature settles on the old one.
    if ((destination - position).magnitude() < kWanderReach && confines.isValid()) {
      destination = confines.getRandomPointInside();
    }
    velocity = toward(destination, position, speed);
  } else {
    velocity = Vesk::Vector3();
  }

  const char* label = directionLabel(velocity);
  // lastDirection starts as null, so the first update reports a label even for a creature standing
  // still.
  if (lastDirection == nullptr || std::strcmp(lastDirection, label) != 0) {
    lastDirection = label;
    if (!ownerSurvives(*this, [&] { notifyEntity("onDirectionChanged", label); })) return false;
  }
  // Listeners get a pointer to this local, which is valid only during the call.
  const float currentSpeed = velocity.magnitude();
  return ownerSurvives(*this, [&] { notifyEntity("onSpeedChanged", &currentSpeed); });
}

// Blends from the near values at 0 to the far values at 1: alphas 1 and 0.2 at 0.5 give 0.6. An
// effect left at its defaults is still sent, as a constant 1, and so overrides an alpha or scale
// set elsewhere.
bool ComponentPuzzleHelper::applyEffects(float fadeT, float scaleT) {
  Vesk::Entity* self = getEntity();
  const float alpha = fadeNearAlpha + (fadeFarAlpha - fadeNearAlpha) * fadeT;
  if (!ownerSurvives(*this, [&] { self->emit("onSetAlpha", alpha); })) return false;
  Vesk::Vector3 scale = scaleNearScale + (scaleFarScale - scaleNearScale) * scaleT;
  Vesk::Event record;
  record.setPointer(Vesk::Event::DATA1, &scale);
  return ownerSurvives(*this, [&] { self->emit("onSetScale", &record); });
}

void ComponentPuzzleHelper::onStartWander(void* /*data*/) { wandering = true; }
void ComponentPuzzleHelper::onStopWander(void* /*data*/) { wandering = false; }

void ComponentPuzzleHelper::onFollowCursor(void* data) {
  // -1 is no slot: following stops.
  const int32_t slot = Vesk::toInt32(eventFloat(data));
  // A refused slot leaves the current mode as it was.
  if (slot != -1 && (slot < 0 || slot >= Vesk::DriverInput::kSlots)) {
    Vesk::log(Vesk::LOG_ERROR, "PuzzleHelper \"%s\": onFollowCursor with touch slot %d refused (0 or 1)\n",
              getEntityName().c_str(), slot);
    return;
  }
  cursorSlot = slot;
  // Dropping the trip means that the creature orbits, wanders or stands still once the finger is
  // gone, instead of resuming it.
  goingToDestination = false;
}

void ComponentPuzzleHelper::onStopFollowCursor(void* /*data*/) {
  cursorSlot = -1;
  // The pace of the drag becomes the speed of later trips and wandering, replacing the value from
  // onSetSpeed.
  speed = velocity.magnitude();
}

void ComponentPuzzleHelper::onGoToDestination(void* data) {
  const Vesk::Vector3* goal = eventRecord(data).pointer<const Vesk::Vector3>(Vesk::Event::DATA1);
  if (goal == nullptr) return;
  destination = *goal;
  goingToDestination = true;
}

// The destination itself remains and serves as the next wander goal.
void ComponentPuzzleHelper::onStopGoToDestination(void* /*data*/) { goingToDestination = false; }

void ComponentPuzzleHelper::onOrbit(void* data) {
  orbitEntity = eventEntity(data);
  orbitRadius = wordFloat(eventRecord(data), Vesk::Event::DATA2);
}

void ComponentPuzzleHelper::onStopOrbit(void* /*data*/) { orbitEntity.reset(); }

void ComponentPuzzleHelper::onSetConfines(void* data) {
  const Vesk::Rect* box = eventRecord(data).pointer<const Vesk::Rect>(Vesk::Event::DATA1);
  if (box == nullptr) return;
  confines = *box;
  // Drawn at once, since a wanderer would otherwise first walk to its old goal, which may lie
  // outside the new box.
  destination = confines.getRandomPointInside();
  checkBox("PuzzleHelper", confines, "onSetConfines");
}

void ComponentPuzzleHelper::onConstrainAxis(void* data) {
  const std::string* letters = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1);
  // The text replaces the whole set of locks: "xz" locks x and z and frees y, while an empty or
  // missing text frees all three. Only lower-case letters count.
  const std::string text = letters != nullptr ? *letters : std::string();
  lockX = text.find('x') != std::string::npos;
  lockY = text.find('y') != std::string::npos;
  lockZ = text.find('z') != std::string::npos;
}

void ComponentPuzzleHelper::onSetSpeed(void* data) { speed = eventFloat(data); }

void ComponentPuzzleHelper::onSetDragErrorNotifier(void* data) {
  const Vesk::Event& event = eventRecord(data);
  // An empty or missing text gives axis 0, which switches the warning off.
  dragErrorAxis = firstLetter(event, Vesk::Event::DATA1);
  dragErrorThreshold = wordFloat(event, Vesk::Event::DATA2);
}

void ComponentPuzzleHelper::onSetFadeNearAlphas(void* data) {
  const Vesk::Event& event = eventRecord(data);
  fadeNearAlpha = wordFloat(event, Vesk::Event::DATA1);
  fadeFarAlpha = wordFloat(event, Vesk::Event::DATA2);
}

void ComponentPuzzleHelper::onSetFadeNearDistances(void* data) {
  const Vesk::Event& event = eventRecord(data);
  const float a = wordFloat(event, Vesk::Event::DATA1);
  const float b = wordFloat(event, Vesk::Event::DATA2);
  // Sorted, so 60 and 20 are stored as near 20 and far 60. The alphas are not swapped along: the
  // first one always belongs to the smaller distance.
  fadeNearDistance = std::fmin(a, b);
  fadeFarDistance = std::fmax(a, b);
}

void ComponentPuzzleHelper::onSetScaleNearScales(void* data) {
  const Vesk::Event& event = eventRecord(data);
  // A missing vector keeps the stored one, so either end can be changed alone.
  if (const Vesk::Vector3* nearScale = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA1)) scaleNearScale = *nearScale;
  if (const Vesk::Vector3* farScale = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA2)) scaleFarScale = *farScale;
}

void ComponentPuzzleHelper::onSetScaleNearDistances(void* data) {
  const Vesk::Event& event = eventRecord(data);
  const float a = wordFloat(event, Vesk::Event::DATA1);
  const float b = wordFloat(event, Vesk::Event::DATA2);
  // Sorted like the fade distances, with the first scale belonging to the smaller one.
  scaleNearDistance = std::fmin(a, b);
  scaleFarDistance = std::fmax(a, b);
}

void ComponentPuzzleHelper::onSetNearEntity(void* data) { nearEntity = eventEntity(data); }

void ComponentPuzzleHelper::onSetProgressionEntity(void* data) { progressionEntity = eventEntity(data); }

void ComponentPuzzleHelper::onSetProgressionPoints(void* data) {
  const Vesk::Event& event = eventRecord(data);
  // Unlike the two points, the axis is replaced on every call; leaving it out turns the
  // progression effects off.
  progressionAxis = firstLetter(event, Vesk::Event::DATA1);
  if (const Vesk::Vector3* start = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA2)) progressionStart = *start;
  if (const Vesk::Vector3* end = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA3)) progressionEnd = *end;
}

int32_t registerComponentPuzzleHelper(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentPuzzleHelper>(table, "PuzzleHelper");
}
