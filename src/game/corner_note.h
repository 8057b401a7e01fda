// The "CornerNote" component: makes its entity, a small floating note, circle
// a centre point while spinning about itself. Each note starts at a random
// point of its circle with a random orbit speed and spin. Scripts steer the
// orbit by targets that the speed and distance ease toward at fixed rates; a
// stop request lets the spin finish its turn and rest at 0 degrees. No XML
// settings. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentCornerNote : public Vesk::Component {
 public:
  ComponentCornerNote();
  ~ComponentCornerNote() override = default;
  void setEntity(Vesk::Entity* entity) override;
  void load(const TiXmlElement& element) override;

  const Vesk::Vector3& getCenter() const { return center; }
  float getOrbitDistance() const { return orbitDistance; }
  float getOrbitAngle() const { return orbitAngle; }
  float getOrbitSpeed() const { return orbitSpeed; }
  float getOrbitSpeedTarget() const { return orbitSpeedTarget; }
  float getRotation() const { return rotation; }
  float getRotationSpeed() const { return rotationSpeed; }
  // Sets the spin in place of the random one (degrees, degrees per second).
  void setSpin(float degrees, float degreesPerSecond) {
    rotation = degrees;
    rotationSpeed = degreesPerSecond;
  }

  void onUpdate(void* data);
  // data1: a Vector3.
  void onSetCenter(void* data);
  void onSetOrbitSpeedTarget(void* data);
  void onGetOrbitSpeedTarget(void* data);
  void onSetOrbitDistanceTarget(void* data);
  void onGetOrbitDistanceTarget(void* data);
  void onSetOrbitDistance(void* data);
  void onGetOrbitDistance(void* data);
  void onStopRotating(void* data);

  static constexpr float kOrbitDistanceRate = 30.0f;
  static constexpr float kOrbitSpeedRate = 15.0f;

 private:
  Vesk::Vector3 center;
  bool stopRotating = false;
  float orbitDistance = 0.0f;
  float orbitDistanceTarget = 0.0f;
  float orbitAngle = 0.0f;
  float orbitSpeed = 0.0f;
  float orbitSpeedTarget = 0.0f;
  float rotationSpeed = 0.0f;
  float rotation = 0.0f;
  std::array<Vesk::TConnection<ComponentCornerNote>, 9> connections;
};

// Registers ComponentCornerNote under "CornerNote"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentCornerNote(Vesk::ComponentFactoryTable& table);
