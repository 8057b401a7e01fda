/*
 * Integrates a rub in two steps: events push a velocity, and each update moves the friction by it
 * and then lets it decay. The sound instance doubles as the running flag, so updates do nothing
 * while it is null. When the friction reaches 0, applyFriction() emits "onCancelRainbow" on the
 * owner, which comes back to this component's own handler to end the effect.
 */
#include "game/rub_rainbow.h"

#include <algorithm>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/interpolation.h"
#include "core/numeric.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/event_instance.h"
#include "world/entity.h"

namespace {

using Rainbow = ComponentRubRainbow;

constexpr std::array<Vesk::Handler<Rainbow>, 7> kHandlers{{
    {"onUpdate", true, &Rainbow::onUpdate},
    {"onRub", false, &Rainbow::onRub},
    {"onCancelRainbow", false, &Rainbow::onCancelRainbow},
    {"onSetAudio", false, &Rainbow::onSetAudio},
    {"onSetAlphaLimits", false, &Rainbow::onSetAlphaLimits},
    {"onFrictionJump", false, &Rainbow::onFrictionJump},
    {"onGetFriction", false, &Rainbow::onGetFriction},
}};

constexpr float kRubVelocity = 0.25f;
constexpr float kRubVelocityLimit = 0.5f;
// One rub from rest gives a velocity of 0.25, which is used up after 0.5 s with the friction near
// 0.06; it is back at 0 after about 1 s.
constexpr float kDecayPerSecond = 0.5f;
constexpr float kJumpFriction = 0.6f;
constexpr float kJumpVelocity = 0.2f;

}  // namespace

void ComponentRubRainbow::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity != nullptr) connectHandlers(*this, connections, kHandlers);
}

void ComponentRubRainbow::startSound() {
  if (Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton()) {
    audioInstance = audio->playEvent(audioPath, &audioPosition);
  }
  notifyEntity("onStartRainbowRub");
}

void ComponentRubRainbow::applyFriction(float f) {
  // The false lets FMOD apply the parameter's own seek speed instead of jumping to the value.
  if (audioInstance != nullptr) audioInstance->setParameterByName("friction", f, false);
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  self->emit("onSetAlpha", Vesk::interpolate(alphaMin, alphaMax, f));
  if (f <= 0.0f) {
    // The owner is fetched again because a listener to the alpha event may have detached the
    // component.
    if (Vesk::Entity* still = getEntity()) still->emit("onCancelRainbow");
  }
}

void ComponentRubRainbow::onUpdate(void* data) {
  if (audioInstance == nullptr) return;
  const float step = eventFloat(data);
  // Friction moves before the velocity decays, so the first update after a rub from rest lifts it
  // above 0 and does not cancel at once.
  friction = Vesk::clampFloat(friction + frictionVelocity * step, 0.0f, 1.0f);
  applyFriction(friction);
  frictionVelocity = Vesk::clampFloat(frictionVelocity - kDecayPerSecond * step, -1.0f, 1.0f);
}

void ComponentRubRainbow::onRub(void* /*data*/) {
  if (audioInstance == nullptr) startSound();
  // The lower limit makes a rub brake a fast fall: -0.9 + 0.25 = -0.65 is raised to -0.5.
  frictionVelocity = Vesk::clampFloat(frictionVelocity + kRubVelocity, -kRubVelocityLimit, kRubVelocityLimit);
}

void ComponentRubRainbow::onCancelRainbow(void* /*data*/) {
  if (audioInstance == nullptr) return;
  // Without the driver the kit's instances are gone already.
  if (Vesk::DriverAudio::getSingleton() != nullptr) audioInstance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  // Cleared before listeners are told, so a repeated cancel returns early. The friction is kept:
  // after a cancel at 0.4 the next rub goes on from there.
  audioInstance = nullptr;
  frictionVelocity = 0.0f;
  notifyEntity("onStopRainbowRub");
}

void ComponentRubRainbow::onSetAudio(void* data) {
  const Vesk::Event& event = eventRecord(data);
  // A new path is used from the next start; a sound already playing goes on.
  if (const std::string* path = event.pointer<const std::string>(Vesk::Event::DATA1)) audioPath = *path;
  if (const Vesk::Vector3* at = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA2)) audioPosition = *at;
}

void ComponentRubRainbow::onSetAlphaLimits(void* data) {
  const Vesk::Event& event = eventRecord(data);
  alphaMin = Vesk::wordToFloat(event.data1);
  alphaMax = Vesk::wordToFloat(event.data2);
}

void ComponentRubRainbow::onFrictionJump(void* /*data*/) {
  // Both values are only ever raised. From rest the friction jumps to 0.6, peaks near 0.64 and
  // drains in about 2 s.
  friction = std::max(friction, kJumpFriction);
  frictionVelocity = std::max(frictionVelocity, kJumpVelocity);
  if (audioInstance == nullptr) startSound();
}

void ComponentRubRainbow::onGetFriction(void* data) { answerFloat(data, friction); }

int32_t registerComponentRubRainbow(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentRubRainbow>(table, "RubRainbow");
}
