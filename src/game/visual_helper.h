// The "VisualHelper" component: small living effects on its entity. A
// noise-driven shake of the position (or of the follow offset), a timed fade,
// a triangle-wave pulse of alpha and a noise-driven flicker of alpha. Each is
// set up from the XML or started, stopped and restarted by entity events. The
// pulse and flicker are scaled by a base alpha, which the engine's
// follow-alpha component reads and writes through BaseAlphaHolder after
// asking "onGetVisualHelper". Alpha goes out as "onSetAlpha", clamped to
// [0, 1], to the owner or to an entity named in the XML. Effects advance in
// the global "onUpdate". Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/base_alpha_holder.h"
#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"
#include "engine/vector3.h"
#include "engine/weak_entity_ref.h"

class ComponentVisualHelper : public Vesk::Component, public Vesk::BaseAlphaHolder {
 public:
  ~ComponentVisualHelper() override = default;
  void setEntity(Vesk::Entity* entity) override;
  // Attributes "age" and "entity"; children "BaseAlpha" and the first of
  // "Shake" (Speed, Range), "Pulse" (MinAlpha, MaxAlpha, Duration) and
  // "Flicker" (MinAlpha, MaxAlpha, Speed); a "Disabled" child in it sets the
  // effect up switched off.
  void load(const TiXmlElement& element) override;

  float getBaseAlpha() const override { return baseAlpha; }
  void setBaseAlpha(float value) override;

  // Sends "onSetAlpha" with the value clamped to [0, 1] to the target, or to
  // the owner while there is none.
  void applyAlpha(float value);
  // The fade's alpha while one was started, else the owner's "onGetAlpha"
  // (1 when nobody answers).
  float getCurrentAlpha();
  void startShake(float speed, float range, float ramp);
  void startFade(float alpha, float seconds);

  float getAge() const { return age; }
  bool isShaking() const { return shaking; }
  bool isPulsing() const { return pulsing; }
  bool isFlickering() const { return flickering; }
  float getShakeSpeed() const { return shakeSpeed; }
  float getShakeRange() const { return shakeRange; }
  float getShakeRampDuration() const { return shakeRampDuration; }
  float getPulseDuration() const { return pulseDuration; }
  float getPulseTime() const { return pulseTime; }
  float getPulseMinAlpha() const { return pulseMinAlpha; }
  float getPulseMaxAlpha() const { return pulseMaxAlpha; }
  float getFlickerSpeed() const { return flickerSpeed; }
  float getFlickerMinAlpha() const { return flickerMinAlpha; }
  float getFlickerMaxAlpha() const { return flickerMaxAlpha; }
  bool shakesOffset() const { return shakeOffsetMode; }
  const Vesk::Vector3& getBasePosition() const { return basePosition; }
  // Borrowed; null until found, and once destroyed.
  Vesk::Entity* getTarget() const { return target.get(); }

  void onUpdate(void* data);
  void onSetBasePosition(void* data);
  // data1 speed, data2 range, data3 ramp seconds.
  void onDoShake(void* data);
  void onStopShake(void* data);
  void onStartShake(void* data);
  // data1: non-zero for offset mode.
  void onShouldShakeOffset(void* data);
  // data1 target alpha, data2 seconds.
  void onDoFade(void* data);
  // data1, data2: alphas in either order; data3: period seconds.
  void onDoPulse(void* data);
  void onStopPulse(void* data);
  void onStartPulse(void* data);
  void onSetPulseAge(void* data);
  // data1, data2: alphas in either order; data3: speed.
  void onDoFlicker(void* data);
  void onStopFlicker(void* data);
  void onStartFlicker(void* data);
  void onSetBaseAlpha(void* data);
  void onGetBaseAlpha(void* data);
  // Answers this component as a BaseAlphaHolder.
  void onGetVisualHelper(void* data);

 private:
  void setPulse(float a, float b, float duration);
  void setFlicker(float a, float b, float speed);
  void updateShake(float dt);
  void updatePulse(float dt);
  void updateFlicker(float dt);

  float age = 0.0f;
  bool shaking = false;
  float shakeRampDuration = 0.0f;
  float shakeTime = 0.0f;
  float shakeSpeed = 0.0f;
  float shakeRange = 0.0f;
  bool fading = false;
  float fadeDuration = 0.0f;
  float fadeTime = 0.0f;
  float fadeFrom = 0.0f;
  float fadeTo = 0.0f;
  bool pulsing = false;
  float pulseDuration = 0.0f;
  float pulseTime = 0.0f;
  float pulseMinAlpha = 0.0f;
  float pulseMaxAlpha = 0.0f;
  bool flickering = false;
  float flickerSpeed = 0.0f;
  float flickerTime = 0.0f;
  float flickerMinAlpha = 0.0f;
  float flickerMaxAlpha = 0.0f;
  std::string targetName;
  Vesk::WeakEntityRef target;
  Vesk::Vector3 basePosition;
  bool shakeOffsetMode = false;
  float baseAlpha = 1.0f;
  std::array<Vesk::TConnection<ComponentVisualHelper>, 17> connections;
};

// Registers ComponentVisualHelper under "VisualHelper"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentVisualHelper(Vesk::ComponentFactoryTable& table);
