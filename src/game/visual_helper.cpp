/*
 * Runs four effects from one update, each with its own clock and on/off flag that load and the
 * events set. Shake writes a position or follow offset; fade, pulse and flicker each work out an
 * alpha and send it through applyAlpha. When several run in one frame they send in that order, so
 * the flicker's value goes out last. A base alpha of 0 halts pulse and flicker but leaves shake
 * and fade running.
 */
#include "game/visual_helper.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/maths.h"
#include "core/noise.h"
#include "core/numeric.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

using Helper = ComponentVisualHelper;

constexpr std::array<Vesk::Handler<Helper>, 17> kHandlers{{
    {"onUpdate", true, &Helper::onUpdate},
    {"onSetBasePosition", false, &Helper::onSetBasePosition},
    {"onDoShake", false, &Helper::onDoShake},
    {"onStopShake", false, &Helper::onStopShake},
    {"onStartShake", false, &Helper::onStartShake},
    {"onShouldShakeOffset", false, &Helper::onShouldShakeOffset},
    {"onDoFade", false, &Helper::onDoFade},
    {"onDoPulse", false, &Helper::onDoPulse},
    {"onStopPulse", false, &Helper::onStopPulse},
    {"onStartPulse", false, &Helper::onStartPulse},
    {"onSetPulseAge", false, &Helper::onSetPulseAge},
    {"onDoFlicker", false, &Helper::onDoFlicker},
    {"onStopFlicker", false, &Helper::onStopFlicker},
    {"onStartFlicker", false, &Helper::onStartFlicker},
    {"onSetBaseAlpha", false, &Helper::onSetBaseAlpha},
    {"onGetBaseAlpha", false, &Helper::onGetBaseAlpha},
    {"onGetVisualHelper", false, &Helper::onGetVisualHelper},
}};

// The Shake element has no ramp setting of its own, so a shake from the XML takes this many
// seconds to reach full strength.
constexpr float kXmlShakeRamp = 0.1f;

float childValue(const TiXmlElement& parent, const char* name) {
  float value = 0.0f;
  Vesk::readText(parent.FirstChildElement(name), value);
  return value;
}

float word(const Vesk::Event& event, Vesk::Event::Word which) { return Vesk::wordToFloat(event.at(which)); }

// A share of a duration that may be 0 (then the whole, never NaN).
float progress(float time, float duration) {
  // Written as a negation so that a NaN duration also counts as finished. Times past the end are
  // capped: 3 seconds into a 2 second fade gives 1.
  if (!(duration > 0.0f)) return 1.0f;
  return std::min(time / duration, 1.0f);
}

}  // namespace

void ComponentVisualHelper::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity == nullptr) return;
  basePosition = entity->getPosition();
  connectHandlers(*this, connections, kHandlers);
  if (baseAlpha == 0.0f) applyAlpha(0.0f);
}

void ComponentVisualHelper::load(const TiXmlElement& element) {
  // Only a missing age takes a draw from the shared random sequence.
  if (!Vesk::readAttribute(&element, "age", age)) age = Vesk::randFloat(0.0f, 3600.0f);
  Vesk::readAttribute(&element, "entity", targetName);
  Vesk::readText(element.FirstChildElement("BaseAlpha"), baseAlpha);
  // The three are tried in this fixed order, whatever their order in the XML: an element holding
  // both Shake and Pulse gets only the shake.
  if (const TiXmlElement* shake = element.FirstChildElement("Shake")) {
    shakeRampDuration = kXmlShakeRamp;
    shakeTime = 0.0f;
    shakeSpeed = childValue(*shake, "Speed");
    shakeRange = childValue(*shake, "Range");
    shaking = shake->FirstChild("Disabled") == nullptr;
  } else if (const TiXmlElement* pulse = element.FirstChildElement("Pulse")) {
    setPulse(childValue(*pulse, "MinAlpha"), childValue(*pulse, "MaxAlpha"), childValue(*pulse, "Duration"));
    // setPulse switches the pulse on, so this must come after it. The settings stay stored either
    // way, ready for "onStartPulse".
    pulsing = pulse->FirstChild("Disabled") == nullptr;
  } else if (const TiXmlElement* flicker = element.FirstChildElement("Flicker")) {
    setFlicker(childValue(*flicker, "MinAlpha"), childValue(*flicker, "MaxAlpha"), childValue(*flicker, "Speed"));
    flickering = flicker->FirstChild("Disabled") == nullptr;
  }
}

void ComponentVisualHelper::setBaseAlpha(float value) {
  baseAlpha = value;
  // At 0 onUpdate no longer runs pulse or flicker, so nothing else there would send their final 0.
  // Other values show at the next pulse or flicker step.
  if (value == 0.0f) applyAlpha(0.0f);
}

void ComponentVisualHelper::applyAlpha(float value) {
  Vesk::Entity* receiver = target.get();
  if (receiver == nullptr) receiver = getEntity();
  if (receiver != nullptr) receiver->emit("onSetAlpha", Vesk::clampFloat(value, 0.0f, 1.0f));
}

float ComponentVisualHelper::getCurrentAlpha() {
  // The flag stays set after the end, where progress is 1, so fadeTo keeps being returned. Fading
  // from 1 to 0.2 over 2 seconds gives 1 - 0.8 * 0.25 = 0.8 after half a second.
  if (fading) return fadeFrom + (fadeTo - fadeFrom) * progress(fadeTime, fadeDuration);
  float alpha = 1.0f;
  if (Vesk::Entity* self = getEntity()) self->emit("onGetAlpha", &alpha);
  return alpha;
}

void ComponentVisualHelper::startShake(float speed, float range, float ramp) {
  // The shake swings around wherever the entity stands at this moment.
  if (const Vesk::Entity* self = getEntity()) basePosition = self->getPosition();
  shakeRampDuration = ramp;
  shakeTime = 0.0f;
  shakeSpeed = speed;
  shakeRange = range;
  shaking = true;
}

void ComponentVisualHelper::startFade(float alpha, float seconds) {
  // Read before the fields below are overwritten, because a running fade is worked out from them.
  // A fade from 0 to 1 interrupted halfway thus continues from 0.5 without a jump.
  const float from = getCurrentAlpha();
  fadeDuration = seconds;
  fadeTime = 0.0f;
  fadeFrom = from;
  fadeTo = alpha;
  fading = true;
}

void ComponentVisualHelper::setPulse(float a, float b, float duration) {
  pulsing = true;
  pulseDuration = duration;
  // Starting at the age puts entities with different ages at different points of the same pulse;
  // setFlicker does likewise.
  pulseTime = age;
  pulseMinAlpha = std::min(a, b);
  pulseMaxAlpha = std::max(a, b);
}

void ComponentVisualHelper::setFlicker(float a, float b, float speed) {
  flickering = true;
  flickerSpeed = speed;
  flickerTime = age;
  flickerMinAlpha = std::min(a, b);
  flickerMaxAlpha = std::max(a, b);
}

void ComponentVisualHelper::onUpdate(void* data) {
  const float dt = eventFloat(data);
  if (target.get() == nullptr && !targetName.empty()) {
    if (const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton()) {
      target = entities->findEntity(targetName);
      // The search is repeated each update until the entity turns up. Clearing the name ends it
      // for good, so a target destroyed later is not looked up again and alpha falls back to the
      // owner.
      if (target.get() != nullptr) targetName.clear();
    }
  }
  if (shaking) updateShake(dt);
  if (fading) {
    fadeTime += dt;
    applyAlpha(getCurrentAlpha());
  }
  // The pulse and flicker clocks also stand still while the base alpha is 0, and go on from the
  // same point afterwards.
  if (baseAlpha > 0.0f) {
    if (pulsing) updatePulse(dt);
    if (flickering) updateFlicker(dt);
  }
}

void ComponentVisualHelper::updateShake(float dt) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  shakeTime += dt;
  // The ramp scales speed and range alike: 0.05 seconds into a 0.1 second ramp, speed 20 and range
  // 8 act as 10 and 4.
  const float r = progress(shakeTime, shakeRampDuration);
  const float s = shakeSpeed * r;
  const float g = shakeRange * r;
  // The different factors sample the noise at different points for x and y, so the two do not move
  // in step.
  Vesk::Vector3 offset(Vesk::perlinNoise1D(shakeTime * s * 0.6f, g, 3),
                       Vesk::perlinNoise1D(shakeTime * s * 0.9f, g, 3), 0.0f);
  if (!shakeOffsetMode) {
    // Added to the stored base, not to the present position, so offsets do not pile up. A move
    // made elsewhere is overwritten until "onSetBasePosition" or a new shake takes the base again.
    self->setPosition(basePosition + offset, true);
    return;
  }
  // The present follow offset is needed for its z, which the shake must keep. Without an answer
  // nothing is sent.
  Vesk::Event question;
  self->emit("onGetFollowOffset", &question);
  const Vesk::Vector3* current = question.answered<Vesk::Vector3>();
  if (current == nullptr) return;
  offset.z = current->z;
  self->emit("onSetFollowOffset", offset);
}

void ComponentVisualHelper::updatePulse(float dt) {
  pulseTime += dt;
  float f = 0.0f;
  if (pulseDuration > 0.0f) {
    const float x = pulseTime / pulseDuration;
    // Subtracting the floor keeps the phase between 0 and 1 even for a negative time set by
    // "onSetPulseAge": -0.25 periods gives 0.75. A duration of 0 leaves f at 0, the high alpha.
    f = x - std::floor(x);
  }
  const float lo = pulseMinAlpha * baseAlpha;
  const float hi = pulseMaxAlpha * baseAlpha;
  // Falls from high to low in the first half and climbs back in the second. With alphas 0.2 and 1,
  // base 1 and period 2, time 2.5 gives f = 0.25 and alpha 0.6.
  applyAlpha(f <= 0.5f ? hi + (lo - hi) * 2.0f * f : lo + (hi - lo) * 2.0f * (f - 0.5f));
}

void ComponentVisualHelper::updateFlicker(float dt) {
  flickerTime += dt;
  const float n = Vesk::perlinNoise1D(flickerTime * flickerSpeed, 1.0f, 3);
  // Maps noise from [-1, 1] to [0, 1], cutting off anything outside. Noise 0 gives 0.5, so alphas
  // 0.4 and 0.8 with base 0.5 send 0.3.
  const float u = n < -1.0f ? 0.0f : (std::min(n, 1.0f) + 1.0f) * 0.5f;
  const float lo = flickerMinAlpha * baseAlpha;
  const float hi = flickerMaxAlpha * baseAlpha;
  applyAlpha(lo + (hi - lo) * u);
}

void ComponentVisualHelper::onSetBasePosition(void* /*data*/) {
  if (const Vesk::Entity* self = getEntity()) basePosition = self->getPosition();
}

void ComponentVisualHelper::onDoShake(void* data) {
  const Vesk::Event& event = eventRecord(data);
  startShake(word(event, Vesk::Event::DATA1), word(event, Vesk::Event::DATA2), word(event, Vesk::Event::DATA3));
}

void ComponentVisualHelper::onStopShake(void* /*data*/) { shaking = false; }
// Resumes with the stored time, settings and base position; unlike "onDoShake" it does not restart
// the ramp.
void ComponentVisualHelper::onStartShake(void* /*data*/) { shaking = true; }
void ComponentVisualHelper::onShouldShakeOffset(void* data) { shakeOffsetMode = eventFloat(data) != 0.0f; }

void ComponentVisualHelper::onDoFade(void* data) {
  const Vesk::Event& event = eventRecord(data);
  startFade(word(event, Vesk::Event::DATA1), word(event, Vesk::Event::DATA2));
}

void ComponentVisualHelper::onDoPulse(void* data) {
  const Vesk::Event& event = eventRecord(data);
  setPulse(word(event, Vesk::Event::DATA1), word(event, Vesk::Event::DATA2), word(event, Vesk::Event::DATA3));
}

void ComponentVisualHelper::onStopPulse(void* /*data*/) { pulsing = false; }
void ComponentVisualHelper::onStartPulse(void* /*data*/) { pulsing = true; }
// Moves only the pulse's clock, so scripts can line pulses up; age is unchanged and the next
// "onDoPulse" starts from it again.
void ComponentVisualHelper::onSetPulseAge(void* data) { pulseTime = eventFloat(data); }

void ComponentVisualHelper::onDoFlicker(void* data) {
  const Vesk::Event& event = eventRecord(data);
  setFlicker(word(event, Vesk::Event::DATA1), word(event, Vesk::Event::DATA2), word(event, Vesk::Event::DATA3));
}

void ComponentVisualHelper::onStopFlicker(void* /*data*/) { flickering = false; }
void ComponentVisualHelper::onStartFlicker(void* /*data*/) { flickering = true; }
void ComponentVisualHelper::onSetBaseAlpha(void* data) { setBaseAlpha(eventFloat(data)); }
void ComponentVisualHelper::onGetBaseAlpha(void* data) { answerFloat(data, baseAlpha); }

void ComponentVisualHelper::onGetVisualHelper(void* data) {
  // BaseAlphaHolder is the second base class, so its address can differ from the component's own.
  // The cast makes the answer carry the address that a reader of BaseAlphaHolder expects.
  eventRecord(data).answer(static_cast<Vesk::BaseAlphaHolder*>(this));
}

int32_t registerComponentVisualHelper(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentVisualHelper>(table, "VisualHelper");
}
