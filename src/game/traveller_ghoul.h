// The "TravellerGhoul" component: a ghoul that travels after the entity the
// scripts name ("onSetUrsulaName"). Each late update, while enabled, it sets
// the ghoul's alpha from the distance between the two (fading in as it nears,
// thinning to half when very close) and its travel speed (none near, full
// far, slowed further while "onSlowDown" holds), and keeps its ambience sound
// at the ghoul. The walker on the same entity gives the full speed at attach
// and takes the speed; the sprite takes the alpha. Distances start infinite:
// until the scripts set them no alpha or speed is sent. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace FMOD::Studio {
class EventInstance;
}

class ComponentTravellerGhoul : public Vesk::Component {
 public:
  ComponentTravellerGhoul() = default;
  ~ComponentTravellerGhoul() override = default;
  void setEntity(Vesk::Entity* entity) override;

  // The alpha for a distance to the named entity, from the fade distances.
  float getAlphaForDistance(float distance) const;
  // The travel speed for a distance, with the present slow-down.
  float getSpeedForDistance(float distance) const;

  FMOD::Studio::EventInstance* getAmbience() const { return ambience; }
  float getMaxGhoulSpeed() const { return maxGhoulSpeed; }
  float getFullSpeedDistance() const { return fullSpeedDistance; }
  float getSlowDown() const { return slowDown; }

  void onLateUpdate(void* data);
  void onSetUrsulaName(void* data);
  void onSetTransparentDistance(void* data);
  void onSetOpaqueDistance(void* data);
  void onSetCloseTransparentDistance(void* data);
  void onSetCloseOpaqueDistance(void* data);
  void onSetFullSpeedDistance(void* data);
  void onSetMinSpeedDistance(void* data);
  void onSetMinSpeed(void* data);
  void onSetFullCameraShakeDistance(void* data);
  void onSetNoCameraShakeDistance(void* data);
  void onSetMaxCameraShake(void* data);
  void onGhoulEnable(void* data);
  void onGhoulDisable(void* data);
  void onGhoulAlphaEnable(void* data);
  void onGhoulAlphaDisable(void* data);
  void onSlowDown(void* data);
  void onStopSlowDown(void* data);

 private:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // False while the camera has not answered its shake questions yet.
  bool askCameraOnce();
  Vesk::Entity* findUrsula();
  void updateSlowDown(float step);
  void updateAmbience() const;

  std::string ursulaName;
  Vesk::WeakEntityRef ursula;
  FMOD::Studio::EventInstance* ambience = nullptr;
  float transparentDistance = kInfinity;
  float opaqueDistance = kInfinity;
  float closeTransparentDistance = kInfinity;
  float closeOpaqueDistance = kInfinity;
  float fullSpeedDistance = kInfinity;
  float minSpeedDistance = kInfinity;
  float minSpeed = kInfinity;
  float fullCameraShakeDistance = kInfinity;
  float noCameraShakeDistance = kInfinity;
  float maxCameraShake = kInfinity;
  bool ghoulEnabled = false;
  bool alphaOn = false;
  float lastAlpha = kInfinity;
  float lastSpeed = kInfinity;
  float maxGhoulSpeed = 0.0f;
  float cameraShakeSpeed = kInfinity;
  float cameraShakeRange = kInfinity;
  float slowDown = 0.0f;
  float slowDownTime = 2.0f;
  bool slowingDown = false;
  std::array<Vesk::TConnection<ComponentTravellerGhoul>, 19> connections;
};

// Registers ComponentTravellerGhoul under "TravellerGhoul"; 1 when added, 0
// when the name was taken.
int32_t registerComponentTravellerGhoul(Vesk::ComponentFactoryTable& table);
