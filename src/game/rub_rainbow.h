// The "RubRainbow" component: fades its entity in and out while it is rubbed.
// Each rub ("onRub", from the entity's rub listener) lifts the velocity of a
// friction value in [0, 1]; the friction drives the entity's alpha between
// two limits and the "friction" parameter of a sound that plays meanwhile.
// When the friction drains back to 0 the effect cancels itself and the sound
// stops with its fade-out. Scripts set the sound and the alpha limits and
// hear "onStartRainbowRub" and "onStopRainbowRub". No XML settings. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace FMOD::Studio {
class EventInstance;
}

class ComponentRubRainbow : public Vesk::Component {
 public:
  ComponentRubRainbow() = default;
  ~ComponentRubRainbow() override = default;
  void setEntity(Vesk::Entity* entity) override;

  float getFriction() const { return friction; }
  float getFrictionVelocity() const { return frictionVelocity; }
  float getAlphaMin() const { return alphaMin; }
  float getAlphaMax() const { return alphaMax; }
  const std::string& getAudioPath() const { return audioPath; }
  const Vesk::Vector3& getAudioPosition() const { return audioPosition; }
  // The audio driver's instance while playing; null while silent.
  FMOD::Studio::EventInstance* getAudioInstance() const { return audioInstance; }

  void onUpdate(void* data);
  void onRub(void* data);
  void onCancelRainbow(void* data);
  // data1: the sound's path (a std::string); data2: its position (a Vector3).
  void onSetAudio(void* data);
  // data1, data2: the alphas at friction 0 and 1.
  void onSetAlphaLimits(void* data);
  void onFrictionJump(void* data);
  void onGetFriction(void* data);

 private:
  void startSound();
  void applyFriction(float f);

  std::string audioPath;
  FMOD::Studio::EventInstance* audioInstance = nullptr;
  Vesk::Vector3 audioPosition;
  float alphaMin = 0.0f;
  float alphaMax = 1.0f;
  float friction = 0.0f;
  float frictionVelocity = 0.0f;
  std::array<Vesk::TConnection<ComponentRubRainbow>, 7> connections;
};

// Registers ComponentRubRainbow under "RubRainbow"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentRubRainbow(Vesk::ComponentFactoryTable& table);
