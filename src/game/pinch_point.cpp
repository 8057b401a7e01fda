/*
 * Moves a pinched point once per update, in one of three ways: a running reset comes first and
 * shuts out the finger, then the mirror image of the partner, then the point's own finger. The two
 * partners compare finger distances through getFingerDistance, whose cached values onLateUpdate
 * drops after the updates. Events sent to the owner may run handlers that destroy it or change the
 * pinch, so state is checked again before it is used after such a call.
 */
#include "game/pinch_point.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "drivers/input_driver.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentPinchPoint>, 10> kHandlers{{
    {"onUpdate", true, &ComponentPinchPoint::onUpdate},
    {"onLateUpdate", true, &ComponentPinchPoint::onLateUpdate},
    {"onStartPinch", false, &ComponentPinchPoint::onStartPinch},
    {"onStopPinch", false, &ComponentPinchPoint::onStopPinch},
    {"onSetPinchPoints", false, &ComponentPinchPoint::onSetPinchPoints},
    {"onSetOtherPinchPoint", false, &ComponentPinchPoint::onSetOtherPinchPoint},
    {"onGetPinchPoint", false, &ComponentPinchPoint::onGetPinchPoint},
    {"onSetLostRange", false, &ComponentPinchPoint::onSetLostRange},
    {"onResetPinch", false, &ComponentPinchPoint::onResetPinch},
    {"onSetPinchReset", false, &ComponentPinchPoint::onSetPinchReset},
}};

// The coordinate a reset slides for a locked one.
char resetAxisFor(char locked) {
  switch (locked) {
    case 'x': return 'y';
    case 'y': return 'x';
    case 'z': return 'z';
    default: return 0;
  }
}

}  // namespace

void ComponentPinchPoint::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentPinchPoint::load(const TiXmlElement& element) {
  if (const TiXmlElement* axis = element.FirstChildElement("Axis")) {
    std::string text;
    Vesk::readText(axis, text);
    lockedAxis = text.empty() ? 0 : text[0];
    resetAxis = resetAxisFor(lockedAxis);
  }
  if (element.FirstChildElement("PinchOut") != nullptr) pinchOut = true;
}

Vesk::Vector3 ComponentPinchPoint::fingerPosition() const {
  return Vesk::cursorWorldPosition(pinchTouch);
}

// otherPinch is a plain pointer into the other entity, so it may be used only while the weak
// reference still yields that entity.
ComponentPinchPoint* ComponentPinchPoint::partner() const {
  return otherEntity.get() != nullptr ? otherPinch : nullptr;
}

// Infinity doubles as the mark for "not computed yet". The partner calls this too, so whichever
// point updates first fills the cache and both decide on the same two numbers.
float ComponentPinchPoint::getFingerDistance() {
  if (pinchTouch < 0) return kInfinity;
  if (fingerDistance == kInfinity) {
    Vesk::Vector3 q = fingerPosition() + fingerOffset;
    q.setAxis(lockedAxis, pointA.getAxis(lockedAxis));
    fingerDistance = q.getDistanceBetween(pointB);
  }
  return fingerDistance;
}

void ComponentPinchPoint::onUpdate(void* data) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  if (resetting) {
    resetStep(eventFloat(data));
    return;
  }
  if (pinchTouch < 0) return;
  if (self->getPosition().getDistanceBetween(fingerPosition()) > lostRange) {
    // The handler may destroy the owner, stop the pinch or start a reset; going on would then use
    // a dead object or a slot of -1. The report repeats on each update while the finger stays out
    // of range.
    if (!ownerSurvives(*this, [&] { notifyEntity("onPinchLost"); }) || pinchTouch < 0 || resetting) return;
  }
  // Fetched after the report above, whose handlers could also have destroyed the partner.
  ComponentPinchPoint* other = partner();
  const Vesk::Entity* otherOwner = otherEntity.get();
  if (other != nullptr && other->getPinchTouch() >= 0 && otherOwner != nullptr) {
    const float a = getFingerDistance();
    const float b = other->getFingerDistance();
    // With distances 10 here and 6 at the partner, a normal pinch mirrors this point: with B at x
    // 100 and the partner at x 94, it goes to 200 - 94 = 106. On a tie neither is mirrored and
    // both follow their fingers.
    if (pinchOut ? a < b : a > b) {
      self->setPosition(pointB * 2.0f - otherOwner->getPosition(), false);
      return;
    }
  }
  Vesk::Vector3 position = fingerPosition() + fingerOffset;
  position.setAxis(lockedAxis, pointA.getAxis(lockedAxis));
  self->setPosition(position, false);
}

void ComponentPinchPoint::resetStep(float step) {
  Vesk::Entity* self = getEntity();
  // No axis to slide along: the reset ends at once, where the point stands.
  if (resetAxis == 0) {
    resetting = false;
    notifyEntity("onPinchResetted");
    return;
  }
  Vesk::Vector3 position = self->getPosition();
  const float current = position.getAxis(resetAxis);
  const float target = pointA.getAxis(resetAxis);
  const float direction = current > target ? -1.0f : 1.0f;
  float next = current + step * resetSpeed * direction;
  // Tests for crossing the target, not for equality, since a step can overshoot: from 12 toward 10
  // with step 0.5 and speed 5, next is 9.5, which is then set to exactly 10.
  if ((current > target && next <= target) || (current <= target && next >= target)) {
    // Cleared before the report, so a handler that asks for a new reset is not overruled.
    resetting = false;
    if (!ownerSurvives(*this, [&] { notifyEntity("onPinchResetted"); })) return;
    next = target;
  }
  position.setAxis(resetAxis, next);
  self->setPosition(position, true);
}

void ComponentPinchPoint::onLateUpdate(void* /*data*/) { fingerDistance = kInfinity; }

void ComponentPinchPoint::onStartPinch(void* data) {
  const int32_t slot = Vesk::toInt32(eventFloat(data));
  if (slot < 0 || slot >= Vesk::DriverInput::kSlots) {
    Vesk::log(Vesk::LOG_ERROR, "PinchPoint \"%s\": onStartPinch with touch slot %d refused (0 or 1)\n",
              getEntityName().c_str(), slot);
    return;
  }
  // Must be set before the offset is taken, because fingerPosition reads this slot.
  pinchTouch = slot;
  const Vesk::Entity* self = getEntity();
  // Keeps the point from jumping to the finger: grabbed at x 47 while standing at x 50, it stays 3
  // ahead.
  fingerOffset = self->getPosition() - fingerPosition();
  fingerDistance = kInfinity;
}

void ComponentPinchPoint::onStopPinch(void* /*data*/) { pinchTouch = -1; }

void ComponentPinchPoint::onSetPinchPoints(void* data) {
  const Vesk::Event& event = eventRecord(data);
  if (const Vesk::Vector3* a = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA1)) pointA = *a;
  if (const Vesk::Vector3* b = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA2)) pointB = *b;
}

// Links one way only; the partner needs its own event to know this point. The old pointer is
// cleared first, so a null entity leaves no pair.
void ComponentPinchPoint::onSetOtherPinchPoint(void* data) {
  Vesk::Entity* other = eventEntity(data);
  otherEntity = other;
  otherPinch = nullptr;
  if (other == nullptr) return;
  Vesk::Event question;
  other->emit("onGetPinchPoint", &question);
  otherPinch = question.answered<ComponentPinchPoint>();
}

void ComponentPinchPoint::onGetPinchPoint(void* data) { eventRecord(data).answer(this); }

void ComponentPinchPoint::onSetLostRange(void* data) { lostRange = eventFloat(data); }

// The touch slot is kept, so a point still pinched follows its finger again once the reset ends.
void ComponentPinchPoint::onResetPinch(void* /*data*/) { resetting = true; }

void ComponentPinchPoint::onSetPinchReset(void* data) { resetSpeed = eventFloat(data); }

int32_t registerComponentPinchPoint(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentPinchPoint>(table, "PinchPoint");
}
