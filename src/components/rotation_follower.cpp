/*
 * Picks one rotation source per update through a chain of early returns: the first source to claim
 * the frame keeps the later ones from running, even when it has nothing to send. The sources send
 * through applyRotation, which does the tilt conversion and the wrap, while "onRotationFollow"
 * carries the angle from before that step. Handlers only set fields, read at the next update.
 * Speed scales the spin and the turn alone, so at 0 neither sends anything.
 */
#include "components/rotation_follower.h"

#include <tinyxml.h>

#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/maths.h"
#include "drivers/input_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentRotationFollower> kHandlers[] = {
    {"onUpdate", true, &ComponentRotationFollower::onUpdate},
    {"onSetTargetRotation", false, &ComponentRotationFollower::onSetTargetRotation},
    {"onShouldFollowGravity", false, &ComponentRotationFollower::onShouldFollowGravity},
    {"onStartRotationFollower", false, &ComponentRotationFollower::onStartRotationFollower},
    {"onStopRotationFollower", false, &ComponentRotationFollower::onStopRotationFollower},
    {"onSetConstantRotation", false, &ComponentRotationFollower::onSetConstantRotation},
    {"onShouldRotateConstant", false, &ComponentRotationFollower::onShouldRotateConstant},
};

// Into [1, 359]; NaN gives 359 (fmin and fmax take the number).
float clampTargetAngle(float degrees) { return std::fmax(1.0f, std::fmin(359.0f, degrees)); }

// The entity's answer to "onGetRotation"; unanswered, 0.
float rotationOf(Entity& entity) {
  Event question;
  entity.emit("onGetRotation", &question);
  return wordToFloat(question.data1);
}

}  // namespace

void ComponentRotationFollower::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentRotationFollower::load(const TiXmlElement& element) {
  readText(element.FirstChildElement("Speed"), speed);
  readText(element.FirstChildElement("Offset"), offset);
  readText(element.FirstChildElement("ConstantRotation"), constantRotation);
  if (element.FirstChildElement("FollowGravity") != nullptr) followGravity = true;
  // Assigned either way, unlike followGravity above, which load can only switch on.
  inventoryTilt = element.FirstChildElement("InventoryTilt") != nullptr;
  readAttribute(&element, "entity", targetName);
}

void ComponentRotationFollower::applyRotation(float degrees) {
  Entity* entity = getEntity();
  if (entity == nullptr) return;
  // With InventoryTilt, 30 degrees becomes -120 and goes out as 240.
  entity->emit("onSetRotation", wrapAngle(inventoryTilt ? -90.0f - degrees : degrees));
}

bool ComponentRotationFollower::followTarget() {
  // Asks whether a target was ever held. The get() call cannot tell, since it gives null for a
  // destroyed entity too.
  if (target == WeakEntityRef()) {
    const EntityManager* entities = EntityManager::getSingleton();
    // False lets onUpdate go on to the spin or the turn. Without an entity manager the name is
    // kept for another try.
    if (targetName.empty() || entities == nullptr) return false;
    target = entities->findEntity(targetName);
    // One lookup only: if it fails, this frame is skipped, and from the next one the empty name
    // lets the spin or turn run.
    targetName.clear();
    // Not found: nothing this frame.
    if (target == WeakEntityRef()) return true;
  }
  // Destroyed since it was found: followed no more.
  Entity* followed = target.get();
  // True claims the frame, so a destroyed target does not let the spin or turn take over.
  if (followed == nullptr) return true;
  const float angle = rotationOf(*followed);
  applyRotation(angle);
  notifyEntity("onRotationFollow", &angle);
  return true;
}

void ComponentRotationFollower::onUpdate(void*) {
  Entity* own = getEntity();
  if (!started || own == nullptr) return;

  if (followGravity) {
    const DriverInput* input = DriverInput::getSingleton();
    const float angle = wrapAngle((input != nullptr ? input->getGravityAngle() : 0.0f) + offset);
    // Remembered so that a turn after gravity is switched off starts from the last tilt. Only this
    // stored value is clamped: an angle of 0 is sent as 0 but kept as 1.
    targetRotation = clampTargetAngle(angle);
    applyRotation(angle);
    notifyEntity("onRotationFollow", &angle);
    return;
  }
  if (followTarget()) return;

  const TimeManager* time = TimeManager::getSingleton();
  // A speed of 60 and a frame of 0.05 seconds give a step of 3; without a time manager the step is
  // 0.
  const float step = (time != nullptr ? time->getFrameTimeInSeconds() : 0.0f) * speed;
  if (step == 0.0f) return;

  if (constantRotation != 0.0f) {
    // Builds on the rotation the entity reports: 350 with a factor of 2 and a step of 10 makes
    // 370, sent as 10 without InventoryTilt.
    applyRotation(rotationOf(*own) + constantRotation * step);
    return;
  }
  // The distances from 0 to the target angle in the two directions; the
  // entity's current rotation takes no part.
  const float t = targetRotation;
  const float d = wrapAngle(360.0f - t);
  const float e = wrapAngle(t);
  float angle = t;
  // Within one step of 0 in either direction, the target angle itself is sent. Otherwise, with a
  // step of 3, a target of 90 gives 93 and a target of 300 gives -63, wrapped to 297. With
  // constantRotationFlag set the distance drops out, leaving 3 and 357.
  if (!(d < step || e < step)) {
    const float m = constantRotationFlag ? 0.0f : (e < d ? e : d);
    angle = e < d ? wrapAngle(step + m) : wrapAngle(-(step + m));
  }
  applyRotation(angle);
  notifyEntity("onRotationFollow", &angle);
}

void ComponentRotationFollower::onSetTargetRotation(void* data) {
  const Event& event = eventRecord(data);
  const float degrees = wordToFloat(event.data1);
  // Without data2, 400 is stored as 359 and 0 as 1; with it, both are kept as sent.
  targetRotation = event.data2 != 0 ? degrees : clampTargetAngle(degrees);
}

void ComponentRotationFollower::onShouldFollowGravity(void* data) { followGravity = eventRecord(data).data1 != 0; }

void ComponentRotationFollower::onStartRotationFollower(void*) { started = true; }

void ComponentRotationFollower::onStopRotationFollower(void*) { started = false; }

void ComponentRotationFollower::onSetConstantRotation(void* data) {
  // Sets the flag that drops the distance from the turn; the spin rate comes from
  // onShouldRotateConstant.
  constantRotationFlag = eventRecord(data).data1 != 0;
}

// Any value other than 0 makes the spin replace the turn, and 0 brings the turn back.
void ComponentRotationFollower::onShouldRotateConstant(void* data) { constantRotation = eventFloat(data); }

int32_t registerComponentRotationFollower(ComponentFactoryTable& table) {
  return registerType<ComponentRotationFollower>(table, "RotationFollower");
}

}  // namespace Vesk
