/*
 * Moves its entity along one axis after a leader entity or a cursor, and carries a list of
 * followers with it. Each update finds the wanted position, applies the limits, smooths a velocity
 * from the target's movement and only then places the entity and its followers. The velocity step
 * also starts and ends the rubble sound by speed. Notifications run inside these steps, so the
 * helpers return false once ownerSurvives does, and the update then stops without touching the
 * component again.
 */
#include "game/world_mover.h"

#include <tinyxml.h>

#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "drivers/audio_driver.h"
#include "drivers/input_driver.h"
#include "platform/audiokit/studio/event_instance.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

using Handler = Vesk::Handler<ComponentWorldMover>;
constexpr std::array<Handler, 14> kHandlers{{
    {"onUpdate", true, &ComponentWorldMover::onUpdate},
    {"onAddEntity", false, &ComponentWorldMover::onAddEntity},
    {"onFollow", false, &ComponentWorldMover::onFollow},
    {"onFollowCursor", false, &ComponentWorldMover::onFollowCursor},
    {"onSetConstraints", false, &ComponentWorldMover::onSetConstraints},
    {"onUseConstraints", false, &ComponentWorldMover::onUseConstraints},
    {"onSetScaleConstraints", false, &ComponentWorldMover::onSetScaleConstraints},
    {"onSetRubbleSound", false, &ComponentWorldMover::onSetRubbleSound},
    {"onSetKeepRubble", false, &ComponentWorldMover::onSetKeepRubble},
    {"onGetVelocity", false, &ComponentWorldMover::onGetVelocity},
    {"onStopRubble", false, &ComponentWorldMover::onStopRubble},
    {"onSetRubbleKeyOff", false, &ComponentWorldMover::onSetRubbleKeyOff},
    {"onNotifyLeaderPositionChange", false, &ComponentWorldMover::onNotifyLeaderPositionChange},
    {"onSetFollowSpeed", false, &ComponentWorldMover::onSetFollowSpeed},
}};

float wordFloat(const Vesk::Event& event, Vesk::Event::Word word) { return Vesk::wordToFloat(event.at(word)); }

// The callers take null as no text given and keep the value they have.
const std::string* wordText(const Vesk::Event& event, Vesk::Event::Word word) {
  return event.pointer<const std::string>(word);
}

// onUpdate uses this instead of its event's data. A step of 0 leaves the smoothing unchanged.
float frameStep() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time != nullptr ? time->getFrameTimeInSeconds() : 0.0f;
}

// The friction parameter's range; NaN gives 0.
float unitClamped(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value < 1.0f ? value : 1.0f;
}

}  // namespace

// Ends the sound along with the component that holds the pointer to it.
ComponentWorldMover::~ComponentWorldMover() { stopRubble(); }

void ComponentWorldMover::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentWorldMover::load(const TiXmlElement& element) {
  Vesk::readText(element.FirstChildElement("Speed"), followSpeed);
  Vesk::readText(element.FirstChildElement("SpeedCap"), speedCap);
}

float ComponentWorldMover::getNormalisedPosition() const {
  // Without a finite range the position counts as the high end. A follower added then has addedAt
  // 1 and keeps its full offset.
  if (!std::isfinite(scaleMin) || !std::isfinite(scaleMax)) return 1.0f;
  const Vesk::Entity* self = getEntity();
  const Vesk::Vector3 position = self != nullptr ? self->getPosition() : Vesk::Vector3();
  const float v = axis == 'x' ? position.x : position.y;
  // Equal limits would divide by zero below, so the range becomes a plain step. Otherwise limits
  // 100 and 300 put position 150 at 0.25.
  if (scaleMin == scaleMax) return v > scaleMax ? 1.0f : 0.0f;
  const float t = (v - scaleMin) / (scaleMax - scaleMin);
  if (!(t > 0.0f)) return 0.0f;
  return t < 1.0f ? t : 1.0f;
}

Vesk::Vector3 ComponentWorldMover::getTargetPosition() const {
  // A slot of 0 or more means a cursor is followed and goes before the leader; -1 means none.
  if (cursorSlot >= 0) return Vesk::cursorWorldPosition(cursorSlot);
  const Vesk::Entity* followed = leader.get();
  return followed != nullptr ? followed->getPosition() : Vesk::Vector3();
}

void ComponentWorldMover::onUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr || (cursorSlot < 0 && leader.get() == nullptr)) return;
  const float dt = frameStep();
  const Vesk::Vector3 target = getTargetPosition();
  // The offset was taken when following began, so the entity keeps its distance instead of jumping
  // onto the target.
  const Vesk::Vector3 desired = target + grabOffset;
  const Vesk::Vector3 current = self->getPosition();
  Vesk::Vector3 p = desired;
  // A follow speed of 0 puts the entity straight at the wanted position. Otherwise it steps toward
  // it: speed 60 with a step of 0.05 moves it 3 units.
  if (followSpeed != 0.0f) {
    p = current;
    // With both positions equal there is no direction to normalise.
    if (!(desired == current)) {
      Vesk::Vector3 direction = desired - current;
      p = current + direction.normalize() * (dt * followSpeed);
    }
  }
  if (!applyConstraints(p)) return;
  // Only the chosen axis moves. The other coordinate is read afresh, after the notifications in
  // applyConstraints.
  if (axis == 'x') {
    p.y = self->getPosition().y;
  } else {
    p.x = self->getPosition().x;
  }
  // The sample is one frame's movement, pointing back from the new target to the old: from 10 to
  // 14 it is -4. At a limit it is zero, so the speed dies away although the target may still move.
  const Vesk::Vector3 sample = atConstraint ? Vesk::Vector3() : previousTarget - target;
  if (!processVelocity(sample, dt)) return;
  self->setPosition(p, false);
  previousTarget = target;

  const float t = getNormalisedPosition();
  for (const WorldMoverFollower& follower : followers) {
    Vesk::Entity* followerEntity = follower.entity.get();
    if (followerEntity == nullptr) continue;
    // Added at the low end, a follower keeps its full offset.
    const float k = follower.addedAt > 0.0f ? follower.factor + (1.0f - follower.factor) * (t / follower.addedAt) : 1.0f;
    // Scales a copy, so the stored offset stays as it was when the follower was added.
    Vesk::Vector3 offset = follower.offset;
    if (axis == 'x') {
      offset.x *= k;
    } else {
      offset.y *= k;
    }
    followerEntity->setPosition(self->getPosition() + offset, false);
  }
}

bool ComponentWorldMover::applyConstraints(Vesk::Vector3& p) {
  if (!useConstraints) return true;
  float& v = axis == 'x' ? p.x : p.y;
  // Limits still at their infinite defaults do not clamp.
  if (std::isfinite(constraintMin) && constraintMin >= v) {
    v = constraintMin;
    // The flag limits the notification to the frame of arrival; while the entity is held at the
    // limit only the clamp repeats.
    if (!atConstraint) {
      atConstraint = true;
      return ownerSurvives(*this, [&] { notifyEntity("onConstraintMin"); });
    }
  } else if (std::isfinite(constraintMax) && constraintMax <= v) {
    v = constraintMax;
    if (!atConstraint) {
      atConstraint = true;
      return ownerSurvives(*this, [&] { notifyEntity("onConstraintMax"); });
    }
  } else if (atConstraint) {
    atConstraint = false;
    return ownerSurvives(*this, [&] { notifyEntity("onNotAtConstraint"); });
  }
  return true;
}

bool ComponentWorldMover::processVelocity(const Vesk::Vector3& sample, float dt) {
  // Moves the velocity toward the sample by the share dt: from 0 toward 4 with a step of 0.1 it
  // becomes 0.4.
  velocity = velocity + (sample - velocity) * dt;
  if (!ownerSurvives(*this, [&] { notifyEntityWithCopy("onVelocityChanged", velocity); })) return false;
  const float m = sample.magnitude();
  // Smoothed from lengths, apart from the velocity: movements to and fro cancel out in velocity
  // but still add to speed.
  speed = speed + (m - speed) * dt;
  if (speedCap < speed) speed = speedCap;
  if (rubbleInstance != nullptr) rubbleInstance->setParameterByName("friction", unitClamped(m), false);
  // Speed controls the sound only once a key-off text is set, and not in an update that follows
  // "onNotifyLeaderPositionChange".
  if (!rubbleKeyOff.empty() && !leaderMoved) {
    // Two thresholds keep the sound from flapping: with start 5 and stop 2, a sound begun at 5
    // goes on at 3 and ends below 2.
    if (speed >= rubbleStartSpeed) {
      if (rubbleInstance == nullptr && !startRubble(dt)) return false;
      rubblePlaying = true;
    } else if (rubbleInstance != nullptr && rubblePlaying && speed < rubbleStopSpeed) {
      Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton();
      if (rubbleKeyOff == "stop" || audio == nullptr) {
        stopRubble();
      } else {
        audio->keyOff(rubbleInstance, rubbleKeyOff);
        // The pointer is dropped after the key-off, so the next start plays a new instance.
        rubbleInstance = nullptr;
      }
    }
  }
  leaderMoved = false;
  return true;
}

bool ComponentWorldMover::startRubble(float dt) {
  Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton();
  // True here means the owner is still there, not that a sound began; false is kept for an owner
  // lost in a notification.
  if (rubbleSound.empty() || rubbleInstance != nullptr || audio == nullptr) return true;
  rubbleInstance = audio->playEvent(rubbleSound);
  if (rubbleInstance == nullptr) return true;
  rubblePlaying = false;
  // A copy, because processVelocity takes the sample by reference and writes to velocity while
  // using it.
  const Vesk::Vector3 again = velocity;
  // Runs the step again so the new instance gets its friction at once. The nested call finds
  // rubbleInstance set and does not start another.
  return processVelocity(again, dt);
}

void ComponentWorldMover::stopRubble() {
  if (rubbleInstance == nullptr) return;
  // Without the driver the kit's instances are gone already.
  if (Vesk::DriverAudio::getSingleton() != nullptr) rubbleInstance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  rubbleInstance = nullptr;
}

void ComponentWorldMover::onAddEntity(void* data) {
  const Vesk::Event& event = eventRecord(data);
  const Vesk::Entity* follower = eventEntity(data);
  const Vesk::Entity* self = getEntity();
  if (follower == nullptr) return;
  const float factor = wordFloat(event, Vesk::Event::DATA2);
  // At the place where it was added a follower keeps its exact offset. With factor 0.5 and addedAt
  // 0.5, position 0.25 scales the offset by 0.75 and position 1 by 1.5. A factor of 0 is taken as
  // 1, which keeps the offset fixed.
  followers.push_back(WorldMoverFollower{follower, getNormalisedPosition(),
                                         follower->getPosition() - self->getPosition(), factor == 0.0f ? 1.0f : factor});
}

void ComponentWorldMover::onFollow(void* data) {
  Vesk::Entity* followed = eventEntity(data);
  const Vesk::Entity* self = getEntity();
  cursorSlot = -1;
  atConstraint = false;
  leader = followed;
  if (followed != nullptr) {
    grabOffset = self->getPosition() - followed->getPosition();
    // Makes the first sample start from the new target, not from where the last one was.
    previousTarget = followed->getPosition();
    return;
  }
  // Letting go with keepRubble set leaves the sound, speed and velocity as they are.
  if (rubbleInstance == nullptr || keepRubble) return;
  speed = 0.0f;
  velocity = Vesk::Vector3();
  if (!ownerSurvives(*this, [&] { notifyEntityWithCopy("onVelocityChanged", velocity); })) return;
  stopRubble();
}

void ComponentWorldMover::onFollowCursor(void* data) {
  const int32_t slot = Vesk::toInt32(eventFloat(data));
  // A slot too high is refused before anything changes, so the present following goes on.
  if (slot >= Vesk::DriverInput::kSlots) {
    Vesk::log(Vesk::LOG_ERROR, "WorldMover \"%s\": onFollowCursor with touch slot %d refused (0 or 1, or negative to let go)\n",
              getEntityName().c_str(), slot);
    return;
  }
  leader.reset();
  if (slot < 0) {
    cursorSlot = -1;
    return;
  }
  cursorSlot = slot;
  const Vesk::Vector3 cursor = Vesk::cursorWorldPosition(slot);
  grabOffset = getEntity()->getPosition() - cursor;
  previousTarget = cursor;
}

void ComponentWorldMover::onSetConstraints(void* data) {
  const Vesk::Event& event = eventRecord(data);
  // The first character; an empty text gives '\0', which means y.
  if (const std::string* text = wordText(event, Vesk::Event::DATA1)) axis = text->c_str()[0];
  const float a = wordFloat(event, Vesk::Event::DATA2);
  const float b = wordFloat(event, Vesk::Event::DATA3);
  // Sets the scaling range too, so a different one must be sent with "onSetScaleConstraints"
  // afterwards. The limits may come in either order.
  constraintMin = scaleMin = std::fmin(a, b);
  constraintMax = scaleMax = std::fmax(a, b);
}

void ComponentWorldMover::onUseConstraints(void* data) { useConstraints = eventRecord(data).data1 != 0; }

void ComponentWorldMover::onSetScaleConstraints(void* data) {
  const Vesk::Event& event = eventRecord(data);
  const float a = wordFloat(event, Vesk::Event::DATA1);
  const float b = wordFloat(event, Vesk::Event::DATA2);
  scaleMin = std::fmin(a, b);
  scaleMax = std::fmax(a, b);
}

void ComponentWorldMover::onSetRubbleSound(void* data) {
  if (const std::string* path = wordText(eventRecord(data), Vesk::Event::DATA1)) rubbleSound = *path;
}

void ComponentWorldMover::onSetKeepRubble(void* data) { keepRubble = eventRecord(data).data1 != 0; }

void ComponentWorldMover::onGetVelocity(void* data) { eventRecord(data).answer(&velocity); }

void ComponentWorldMover::onStopRubble(void* /*data*/) { stopRubble(); }

void ComponentWorldMover::onSetRubbleKeyOff(void* data) {
  const Vesk::Event& event = eventRecord(data);
  if (const std::string* keyOff = wordText(event, Vesk::Event::DATA1)) rubbleKeyOff = *keyOff;
  rubbleStopSpeed = wordFloat(event, Vesk::Event::DATA2);
  rubbleStartSpeed = wordFloat(event, Vesk::Event::DATA3);
  // A sound already playing must reach the start speed again before falling below the stop speed
  // can end it.
  rubblePlaying = false;
}

// Holds for one update: processVelocity skips the sound's start and stop once, then clears it.
void ComponentWorldMover::onNotifyLeaderPositionChange(void* /*data*/) { leaderMoved = true; }

void ComponentWorldMover::onSetFollowSpeed(void* data) { followSpeed = eventFloat(data); }

int32_t registerComponentWorldMover(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentWorldMover>(table, "WorldMover");
}
