/*
 * Turns an entity by a speed that eases toward a target, and lets a finger set that target. Each
 * update runs in a fixed order: chooseTarget picks the target and the easing time, the speed moves
 * toward it and is held to the bounds, the rotation advances by the new speed and is sent to the
 * entity, and a changed speed is reported. The press and release handlers, like those that switch
 * the component or set speeds, only change fields, which the next update reads. A press must
 * record the finger's direction before the first sample, because the turn is measured from it.
 */
#include "components/spinnable_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "components/handler_table.h"
#include "components/touch_finger.h"
#include "core/event.h"
#include "core/event_words.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Thirteen rows for the thirteen slots of the connections array in the class; a further handler
// needs a larger array too.
constexpr Handler<ComponentSpinnable> kHandlers[] = {
    {"onUpdate", true, &ComponentSpinnable::onUpdate},  // data1: the scaled step in seconds
    {"onClick", false, &ComponentSpinnable::onClick},
    {"onClickUp", false, &ComponentSpinnable::onClickUp},
    {"onStartSpinnable", false, &ComponentSpinnable::onStartSpinnable},
    {"onStopSpinnable", false, &ComponentSpinnable::onStopSpinnable},
    {"onStartUserInteraction", false, &ComponentSpinnable::onStartUserInteraction},
    {"onStopUserInteraction", false, &ComponentSpinnable::onStopUserInteraction},
    {"onSetMaxSpeed", false, &ComponentSpinnable::onSetMaxSpeed},
    {"onSetMinSpeed", false, &ComponentSpinnable::onSetMinSpeed},
    {"onSetBaseSpeed", false, &ComponentSpinnable::onSetBaseSpeed},
    {"onGetMaxSpeed", false, &ComponentSpinnable::onGetMaxSpeed},
    {"onGetMinSpeed", false, &ComponentSpinnable::onGetMinSpeed},
    {"onGetBaseSpeed", false, &ComponentSpinnable::onGetBaseSpeed},
};

// The finger is sampled at most this often (seconds).
constexpr float kSampleInterval = 0.05f;
// Degrees a second per unit of direction change per second.
constexpr float kFlickGain = 55.0f;
// Easing times (seconds): the usual one, and the short one that stops the
// spin under a finger held still.
constexpr float kEasing = 0.25f;
constexpr float kStillEasing = 0.08f;
// 2^-23, the float epsilon: smaller changes count as none.
constexpr float kTiny = 1.1920929e-07f;

// Compares instead of std::clamp: a NaN bound (from a script) leaves the
// value as it is.
float bounded(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

}  // namespace

void ComponentSpinnable::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentSpinnable::load(const TiXmlElement& element) {
  readText(element.FirstChildElement("MaxSpeed"), maxSpeed);
  readText(element.FirstChildElement("MinSpeed"), minSpeed);
  readText(element.FirstChildElement("BaseSpeed"), baseSpeed);
}

Vector3 ComponentSpinnable::fingerDirection() const {
  const Entity* entity = getEntity();
  if (entity == nullptr) return lastDirection;
  Vector3 direction = fingerOnScreen() - entity->getScreenPosition();
  // A zero vector has no direction to normalize. With the old direction returned, the sample
  // counts as no turn.
  if (direction.squaredMagnitude() == 0.0f) return lastDirection;
  return direction.normalize();
}

// Needs an owner, which onUpdate has checked before the call. The target is not held to the bounds
// here, only the speed is: with a base speed of 0 and a minimum of 50 the entity idles at 50.
void ComponentSpinnable::chooseTarget(float& easing) {
  easing = kEasing;
  if (!touching || !userInteraction) {
    targetSpeed = baseSpeed;
    return;
  }
  const TimeManager* time = TimeManager::getSingleton();
  const float now = time != nullptr ? time->getTimeInSeconds() : 0.0f;
  const float elapsed = now - lastSampleTime;
  // Between samples the previous target stays and the speed goes on easing toward it. Past this
  // test elapsed is above 0.05, so the division below is never by zero; the negated form also
  // turns away a NaN.
  if (!(elapsed > kSampleInterval)) return;
  const Vector3 direction = fingerDirection();
  // One minus the cosine of the angle between two unit vectors: 0 for no turn, 0.5 for 60 degrees,
  // 1 for 90, 2 for a half turn. A 90 degree turn in 0.1 s gives a flick of 55 * 1 / 0.1 = 550
  // degrees a second.
  const float turned = 1.0f - direction.dot(lastDirection);
  // The cosine does not tell which way the finger went, so the sign of the cross product supplies
  // the sense of the spin, which is reversed for HUD elements.
  const float side = lastDirection.cross2D(direction);
  lastDirection = direction;
  const float flick = kFlickGain * turned / elapsed;
  targetSpeed = side < 0.0f ? flick : -flick;
  if (getEntity()->isHudElement()) targetSpeed = -targetSpeed;
  lastSampleTime = now;
  // A finger held still has just set a target of about 0, and the shorter time brings the spin
  // there sooner.
  if (std::abs(turned) <= kTiny) easing = kStillEasing;
}

void ComponentSpinnable::onUpdate(void* data) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  const float step = data != nullptr ? eventFloat(data) : 0.0f;
  float easing = kEasing;
  chooseTarget(easing);
  const float old = speed;
  // Covers the share step / easing of the gap: from 0 toward 100 with a step of 0.05 s and an
  // easing of 0.25 s the speed becomes 20. Taking the min and max of the two bounds lets scripts
  // set them in either order.
  speed = bounded(old + (targetSpeed - old) / easing * step, std::min(minSpeed, maxSpeed),
                  std::max(minSpeed, maxSpeed));
  previousSpeed = old;
  rotation = rotation + speed * step;
  entity->emit("onSetRotation", rotation);
  // Handlers of the rotation event may have destroyed the entity, so this is asked again before
  // anything more is sent to it.
  if (!entity->isDestroyed() && std::abs(speed - previousSpeed) > kTiny) reportSpeed();
}

void ComponentSpinnable::reportSpeed() {
  const float value = speed;
  if (minSpeed != -std::numeric_limits<float>::infinity() && maxSpeed != std::numeric_limits<float>::infinity()) {
    // The ratio is measured from 0 when the minimum is negative. Bounds of -100 and 300 give 0.5
    // at a speed of 150, and 0.25 at -75 because the sign is dropped.
    const float floor = std::max(minSpeed, 0.0f);
    const float ratio = std::abs((value - floor) / (maxSpeed - floor));
    notifyEntity("onSpinSpeed", &value, &ratio);
  } else {
    notifyEntity("onSpinSpeed", &value);
  }
}

void ComponentSpinnable::onClick(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  // Picks up the entity's present rotation, so that the spin goes on from there even if something
  // else has turned it meanwhile. Without an answer pressRotation keeps its former value.
  entity->emit("onGetRotation", &pressRotation);
  lastDirection = fingerDirection();
  rotation = pressRotation;
  // Set even while user interaction is off: chooseTarget tests both flags each frame, so switching
  // interaction on during a press takes effect at once.
  touching = true;
}

// Not tied to enabled, so a release that comes while the component is stopped still ends the
// touch.
void ComponentSpinnable::onClickUp(void*) { touching = false; }

void ComponentSpinnable::onStartSpinnable(void*) {
  enabled = true;
  userInteraction = true;
}

// The speed is kept, not reset: updates just cease, and after a new start the spin eases on from
// the old value.
void ComponentSpinnable::onStopSpinnable(void*) {
  enabled = false;
  userInteraction = false;
}

void ComponentSpinnable::onStartUserInteraction(void*) { userInteraction = true; }

void ComponentSpinnable::onStopUserInteraction(void*) { userInteraction = false; }

// The speed itself is not touched here; the next update holds it to the new bound and reports the
// change.
void ComponentSpinnable::onSetMaxSpeed(void* data) {
  if (data != nullptr) maxSpeed = eventFloat(data);
}

void ComponentSpinnable::onSetMinSpeed(void* data) {
  if (data != nullptr) minSpeed = eventFloat(data);
}

void ComponentSpinnable::onSetBaseSpeed(void* data) {
  if (data != nullptr) baseSpeed = eventFloat(data);
}

void ComponentSpinnable::onGetMaxSpeed(void* data) {
  if (data != nullptr) answerFloat(data, maxSpeed);
}

void ComponentSpinnable::onGetMinSpeed(void* data) {
  if (data != nullptr) answerFloat(data, minSpeed);
}

void ComponentSpinnable::onGetBaseSpeed(void* data) {
  if (data != nullptr) answerFloat(data, baseSpeed);
}

int32_t registerComponentSpinnable(ComponentFactoryTable& table) {
  return registerType<ComponentSpinnable>(table, "Spinnable");
}

}  // namespace Vesk
