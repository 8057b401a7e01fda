/*
 * Drives an entity's alpha, travel speed and ambient sound from its distance to a target found by
 * name. The setters store distances and limits, and onLateUpdate does the work while the ghoul is
 * enabled, once a camera has answered and the target exists. Alpha and speed are sent as events to
 * the component's own entity, and just when they change. Enabling starts the sound and disabling
 * fades it out.
 */
#include "game/traveller_ghoul.h"

#include <algorithm>
#include <cmath>

#include "components/camera_component.h"
#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/event_instance.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace {

using Ghoul = ComponentTravellerGhoul;

constexpr std::array<Vesk::Handler<Ghoul>, 19> kHandlers{{
    {"onLateUpdate", true, &Ghoul::onLateUpdate},
    {"onSetUrsulaName", false, &Ghoul::onSetUrsulaName},
    {"onSetTransparentDistance", false, &Ghoul::onSetTransparentDistance},
    {"onSetOpaqueDistance", false, &Ghoul::onSetOpaqueDistance},
    {"onSetCloseTransparentDistance", false, &Ghoul::onSetCloseTransparentDistance},
    {"onSetCloseOpaqueDistance", false, &Ghoul::onSetCloseOpaqueDistance},
    {"onSetFullSpeedDistance", false, &Ghoul::onSetFullSpeedDistance},
    {"onSetMinSpeedDistance", false, &Ghoul::onSetMinSpeedDistance},
    {"onSetMinSpeed", false, &Ghoul::onSetMinSpeed},
    {"onSetFullCameraShakeDistance", false, &Ghoul::onSetFullCameraShakeDistance},
    {"onSetNoCameraShakeDistance", false, &Ghoul::onSetNoCameraShakeDistance},
    {"onSetMaxCameraShake", false, &Ghoul::onSetMaxCameraShake},
    {"onGhoulEnable", false, &Ghoul::onGhoulEnable},
    {"onGhoulDisable", false, &Ghoul::onGhoulDisable},
    {"onGhoulAlphaEnable", false, &Ghoul::onGhoulAlphaEnable},
    {"onGhoulAlphaDisable", false, &Ghoul::onGhoulAlphaDisable},
    {"onSetMaxGhoulSpeed", false, &Ghoul::onSetFullSpeedDistance},
    {"onSlowDown", false, &Ghoul::onSlowDown},
    {"onStopSlowDown", false, &Ghoul::onStopSlowDown},
}};

constexpr float kSmallestChange = 1.1920929e-7f;
// Share of the speed left once the slow-down has fully built up.
constexpr float kFullSlowDownFactor = 0.25f;

// Equal bounds divide by zero: a non-zero numerator then gives an infinity, which clamps to 0 or
// 1, but 0 / 0 gives NaN. NaN passes through std::clamp unchanged, and the callers depend on how
// it is handled further on.
float clampedRatio(float numerator, float denominator) { return std::clamp(numerator / denominator, 0.0f, 1.0f); }

// data1 of a zeroed question as a float, answered or not.
float askFloat(Vesk::Entity& target, const char* question) {
  Vesk::Event record;
  target.emit(question, &record);
  return Vesk::wordToFloat(record.data1);
}

// Sends the value when it differs from the last one sent by more than the
// smallest step: the first finite value after the infinite start, and an
// infinity after a finite value, but never NaN (the unset distances make it)
// nor the same infinity twice.
void sendWhenChanged(Vesk::Entity& self, const char* event, float value, float& last) {
  // The negated form matters: a comparison with NaN is false, so NaN returns here, whereas a plain
  // "<=" test would let it through.
  if (!(std::fabs(value - last) > kSmallestChange)) return;
  last = value;
  self.emit(event, value);
}

}  // namespace

void ComponentTravellerGhoul::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  // The entity must not be null here. Its own travel speed is asked for now, before this component
  // sends speeds of its own, and becomes the maximum that getSpeedForDistance scales.
  maxGhoulSpeed = askFloat(*entity, "onGetTravelSpeed");
  connectHandlers(*this, connections, kHandlers);
}

// Fades in on approach, then partly out again close by. With far bounds 100 and 50, a distance of
// 75 gives 0.5 and 120 gives 0. From 50 inwards the far part is 1 and the close part decides: with
// close bounds 10 and 30, a distance of 26 gives 0.8, and 15 gives 0.25, raised to 0.5.
float ComponentTravellerGhoul::getAlphaForDistance(float distance) const {
  const float far = clampedRatio(transparentDistance - distance, transparentDistance - opaqueDistance);
  if (far != 1.0f) return far;
  const float near =
      clampedRatio(distance - closeTransparentDistance, closeOpaqueDistance - closeTransparentDistance);
  // NaN is handed on instead of being raised to 0.5, so that sendWhenChanged drops it and unset
  // close distances send no alpha.
  return std::isnan(near) ? near : std::max(near, 0.5f);
}

// Three factors multiply: maximum speed, slow-down and distance. With a maximum of 8, the
// slow-down halfway (1 - 0.75 * 0.5 = 0.625) and a distance of 20 between bounds 10 and 30 (0.5),
// the speed is 2.5. A minimum of 3 would raise that to 3.
float ComponentTravellerGhoul::getSpeedForDistance(float distance) const {
  const float factor = 1.0f + (kFullSlowDownFactor - 1.0f) * slowDown / slowDownTime;
  const float t = clampedRatio(distance - minSpeedDistance, fullSpeedDistance - minSpeedDistance);
  const float v = maxGhoulSpeed * factor * t;
  // Written this way round so that a NaN speed fails the test and falls back to the minimum.
  return v > minSpeed ? v : minSpeed;
}

// One distance serves both alpha and speed. The slow-down advances before the speed is computed,
// so this frame's step already counts. An early return skips everything below it, so the slow-down
// and the sound position also stand still while there is no camera or target.
void ComponentTravellerGhoul::onLateUpdate(void* data) {
  Vesk::Entity* self = getEntity();
  if (!ghoulEnabled || self == nullptr || !askCameraOnce()) return;
  const Vesk::Entity* target = findUrsula();
  if (target == nullptr) return;
  const float distance = (self->getPosition() - target->getPosition()).magnitude();
  if (alphaOn) sendWhenChanged(*self, "onSetAlpha", getAlphaForDistance(distance), lastAlpha);
  updateSlowDown(eventFloat(data));
  sendWhenChanged(*self, "onSetTravelSpeed", getSpeedForDistance(distance), lastSpeed);
  updateAmbience();
}

bool ComponentTravellerGhoul::askCameraOnce() {
  // Infinity marks "not asked yet". A camera that leaves the question unanswered gives the zeroed
  // record's value, which ends the asking too.
  if (cameraShakeSpeed != kInfinity) return true;
  const Vesk::CameraSeats& seats = Vesk::cameraSeats();
  Vesk::Entity* camera = seats.activeCamera ? seats.activeCamera() : nullptr;
  if (camera == nullptr) return false;
  cameraShakeSpeed = askFloat(*camera, "onGetShakeSpeed");
  cameraShakeRange = askFloat(*camera, "onGetShakeRange");
  return cameraShakeSpeed != kInfinity;
}

// The name lookup runs just while the weak reference is empty, so a destroyed target is searched
// for again at each update until an entity of that name turns up.
Vesk::Entity* ComponentTravellerGhoul::findUrsula() {
  if (Vesk::Entity* found = ursula.get()) return found;
  const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  if (ursulaName.empty() || entities == nullptr) return nullptr;
  ursula = entities->findEntity(ursulaName);
  return ursula.get();
}

// Moves slowDown between 0 and slowDownTime by the frame step; at 1.9 of 2.0, a step of 0.25 stops
// at 2.0. Changing direction midway continues from the current value, so the speed does not jump.
void ComponentTravellerGhoul::updateSlowDown(float step) {
  if (slowingDown && slowDown < slowDownTime) slowDown = std::min(slowDown + step, slowDownTime);
  if (!slowingDown && slowDown > 0.0f) slowDown = std::max(slowDown - step, 0.0f);
}

// Carries the sound along with the entity. It uses getEntity() unchecked, relying on the null test
// in onLateUpdate.
void ComponentTravellerGhoul::updateAmbience() const {
  if (ambience == nullptr) return;
  const Vesk::Vector3& at = getEntity()->getPosition();
  FMOD_3D_ATTRIBUTES attributes;
  attributes.position = {at.x, at.y, at.z};
  attributes.forward = {0.0f, 1.0f, 0.0f};
  attributes.up = {0.0f, 0.0f, -1.0f};
  ambience->set3DAttributes(&attributes);
}

void ComponentTravellerGhoul::onSetUrsulaName(void* data) {
  const std::string* name = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1);
  if (name == nullptr) return;
  ursulaName = *name;
  // Drops the target found under the old name; otherwise findUrsula would go on returning it for
  // as long as it lived.
  ursula.reset();
}

void ComponentTravellerGhoul::onSetTransparentDistance(void* data) { transparentDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetOpaqueDistance(void* data) { opaqueDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetCloseTransparentDistance(void* data) { closeTransparentDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetCloseOpaqueDistance(void* data) { closeOpaqueDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetFullSpeedDistance(void* data) { fullSpeedDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetMinSpeedDistance(void* data) { minSpeedDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetMinSpeed(void* data) { minSpeed = eventFloat(data); }
void ComponentTravellerGhoul::onSetFullCameraShakeDistance(void* data) { fullCameraShakeDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetNoCameraShakeDistance(void* data) { noCameraShakeDistance = eventFloat(data); }
void ComponentTravellerGhoul::onSetMaxCameraShake(void* data) { maxCameraShake = eventFloat(data); }

void ComponentTravellerGhoul::onGhoulEnable(void* /*data*/) {
  // A repeated enable must stop here: it would overwrite the handle of a sound still playing, and
  // would switch alpha back on after onGhoulAlphaDisable.
  if (ghoulEnabled) return;
  ghoulEnabled = true;
  if (Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton()) {
    ambience = audio->playEvent("ORV/Ghoul/ghoulAmbiance", &getEntity()->getPosition());
  }
  alphaOn = true;
}

// The last sent alpha and speed are not reset, so the entity keeps them, and after a new enable
// just values that differ from them are sent.
void ComponentTravellerGhoul::onGhoulDisable(void* /*data*/) {
  if (!ghoulEnabled) return;
  alphaOn = false;
  ghoulEnabled = false;
  if (ambience != nullptr && Vesk::DriverAudio::getSingleton() != nullptr) {
    ambience->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  }
  ambience = nullptr;
}

// Affects alpha alone; speed and sound carry on. The next real enable sets the flag to true again.
void ComponentTravellerGhoul::onGhoulAlphaEnable(void* /*data*/) { alphaOn = true; }
void ComponentTravellerGhoul::onGhoulAlphaDisable(void* /*data*/) { alphaOn = false; }
// Sets the direction only; updateSlowDown does the gradual change during late updates.
void ComponentTravellerGhoul::onSlowDown(void* /*data*/) { slowingDown = true; }
void ComponentTravellerGhoul::onStopSlowDown(void* /*data*/) { slowingDown = false; }

int32_t registerComponentTravellerGhoul(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentTravellerGhoul>(table, "TravellerGhoul");
}
