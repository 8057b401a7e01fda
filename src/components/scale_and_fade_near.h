// The proximity components "ScaleNear" and "FadeNear": each late update they
// measure their entity's squared distance from a point and blend a "near" and a
// "far" value between two distance thresholds (linear in the squared distance,
// eased by the "sin" curve). "ScaleNear" measures from a fixed point and sets
// its entity's scale; "FadeNear" measures from a fixed point or a named
// entity's position, sets its entity's alpha and tells the scripts when the
// entity enters the near, middle or far range ("onNear", "onMidRange",
// "onFar"). z never counts during the late update (the point takes the entity's
// z), and an "only" mask drops the axes it does not name. Equal thresholds
// blend to the near value, and a distance that is no number counts as the near
// threshold. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

// Bits of the axes that count.
inline constexpr int32_t kAxisX = 1;
inline constexpr int32_t kAxisY = 2;
inline constexpr int32_t kAxisZ = 4;
inline constexpr int32_t kAllAxes = kAxisX | kAxisY | kAxisZ;

class ComponentScaleNear : public Component {
 public:
  ComponentScaleNear() = default;
  void setEntity(Entity* entity) override;
  ~ComponentScaleNear() override = default;
  // "only" (the axes: each of the letters x, y, z it holds), "Vector" (the
  // point), "Near" and "Far" (each a "Distance" text and a "Vector" scale),
  // "Disabled".
  void load(const TiXmlElement& element) override;

  // The point measured from, valid while the component lives.
  const Vector3& getPoint() const { return point; }
  int32_t getAxes() const { return axes; }
  bool isEnabled() const { return enabled; }

  // Handlers: the global "onLateUpdate" (sends the entity "onSetScale" with
  // the blended scale, whose z is 0 in the middle range), the entity's
  // "onEnableScaleNear" and "onDisableScaleNear".
  void onLateUpdate(void* data);
  void onEnable(void* data);
  void onDisable(void* data);

 private:
  Vector3 point;
  Vector3 nearScale = kUnitScale;
  Vector3 farScale = kUnitScale;
  float nearDistanceSquared = 0.0f;
  float farDistanceSquared = 0.0f;
  int32_t axes = kAllAxes;
  bool enabled = true;
  std::array<TConnection<ComponentScaleNear>, 3> connections;
};

// Aligned to a cache line, which holds what every late update reads.
class alignas(64) ComponentFadeNear : public Component {
 public:
  // The ranges reported; kNoRange until the first late update.
  enum Range : int32_t { kNoRange = 0, kNear = 1, kMiddle = 2, kFar = 3 };

  ComponentFadeNear() = default;
  void setEntity(Entity* entity) override;
  ~ComponentFadeNear() override = default;
  // "entity" (the point follows that entity), then "only", "Vector" (a fixed
  // point, which wins over "entity"), "Near" and "Far" (each a "Distance" and
  // an "Alpha" text), "Disabled".
  void load(const TiXmlElement& element) override;

  // The point measured from, valid while the component lives.
  const Vector3& getPoint() const { return point; }
  int32_t getRange() const { return range; }
  int32_t getAxes() const { return axes; }
  bool isEnabled() const { return enabled; }

  // Handlers: the global "onLateUpdate" (sends the entity "onSetAlpha" every
  // frame, and notifies a change of range), then the entity's
  // "onEnableFadeNear", "onDisableFadeNear", "onSetFollowEntityName" (data1: a
  // string), "onGetFadeNearAlpha" (answers the blend over the whole distance,
  // not held to the near and far values), "onSetNearAlpha", "onSetFarAlpha",
  // "onSetNearDistance" and "onSetFarDistance" (data1: a float).
  void onLateUpdate(void* data);
  void onEnable(void* data);
  void onDisable(void* data);
  void onSetFollowEntityName(void* data);
  void onGetFadeNearAlpha(void* data);
  void onSetNearAlpha(void* data);
  void onSetFarAlpha(void* data);
  void onSetNearDistance(void* data);
  void onSetFarDistance(void* data);

 private:
  // From here to enabled: what a late update reads, in the first cache line.
  // The entity's "onSetAlpha" signal, once it has one.
  Signal* alphaSignal = nullptr;
  Vector3 point;
  int32_t range = kNoRange;
  float nearAlpha = 0.0f;
  float farAlpha = 1.0f;
  float nearDistanceSquared = 0.0f;
  float farDistanceSquared = 0.0f;
  int32_t axes = kAllAxes;
  bool followEntity = false;
  bool enabled = true;
  std::string entityName;
  std::array<TConnection<ComponentFadeNear>, 9> connections;
};

// Register ComponentScaleNear under "ScaleNear" and ComponentFadeNear under
// "FadeNear"; 1 when added, 0 when the name was taken.
int32_t registerComponentScaleNear(ComponentFactoryTable& table);
int32_t registerComponentFadeNear(ComponentFactoryTable& table);

}  // namespace Vesk
