// The two element kinds that move the subject. "Move" carries the subject's
// position, follow offset or zoom from the value it has when the move starts
// to a destination over the element's span (or at a speed that sets the
// span). "MoveSpline" moves the position along a smooth curve through a list
// of points at a number of curve segments per second, independent of the
// element's clock; it finishes when it reaches the end of its path.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/vector3.h"
#include "cutscene/element.h"

namespace Vesk {

class PositionHandle;

struct MovementSettings : CutsceneElement::Settings {
  enum Type : uint8_t { kPosition = 0, kOffset = 1, kZoom = 2, kTypeCount = 3 };

  MovementSettings() = default;
  MovementSettings(const MovementSettings&) = default;
  // Scripts may hold the destination (it is handed out by address).
  ~MovementSettings() override;

  uint8_t type = kPosition;
  // Units per second; 0 leaves the duration in charge.
  float speed = 0.0f;
  Vector3 destination;
};

// The "type" attribute's words, by type.
inline constexpr std::array<const char*, MovementSettings::kTypeCount> kMovementTypeNames{"position", "offset", "zoom"};

class CutsceneMovement : public CutsceneElementOf<MovementSettings> {
 public:
  using Settings = MovementSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // A set speed is cleared first: the duration is in charge again.
  void setDuration(float duration) override;
  // The common attributes, then a position child ("Vector", "Random",
  // "VectorRef", "VectorUni", its value now) and "type" ("position",
  // "offset" or "zoom"; anything else is position).
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  // The handle's current value.
  virtual void setDestination(const PositionHandle& handle);
  virtual void setDestination(const Vector3& destination);
  // The element's own copy (a shared record is copied first); valid until
  // the element's settings are copied again or the element goes.
  virtual Vector3& getDestination();
  // The record as shared.
  virtual const Vector3& getDestination() const;
  void setSpeed(float speed) { getWritableSettings().speed = speed; }
  float getSpeed() const { return getSettings().speed; }
};

class CutsceneMovement::Instance : public ElementInstanceOf<MovementSettings> {
 public:
  // A speed in the settings turns into this instance's duration at once.
  Instance(ActionInstance* owningAction, CutsceneMovement* ofElement);

  // Reads the start value now and makes the rest of the way take
  // distance / speed seconds from now on (the delay is skipped). A speed of
  // 0 holds the move where it is, its action open, until another speed; one
  // with no way left completes at once. A speed that is not finite is
  // refused.
  void setSpeed(float speed) override;
  // The remaining distance over the remaining time; 0 once the time is up.
  float getSpeed() const override;
  void sendActions() override;
  void finish() override;

  // Changes only this instance (its own share, copied on write).
  virtual void setDestination(const Vector3& destination);
  virtual Vector3& getDestination();
  virtual const Vector3& getDestination() const;
  virtual void setDuration(float duration);

 private:
  Vector3 read() const;
  void write(const Vector3& value) const;
  Vector3 current() const;

  bool started = false;
  Vector3 start;
};

struct MovementSplineSettings : CutsceneElement::Settings {
  std::vector<Vector3> points;
  // Curve segments per second.
  float speed = 0.8f;
};

class CutsceneMovementSpline : public CutsceneElementOf<MovementSplineSettings> {
 public:
  using Settings = MovementSplineSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // Every "Point" child (holding a position child, its value now), then
  // "speed", then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setSpeed(float speed) { getWritableSettings().speed = speed; }
  float getSpeed() const { return getSettings().speed; }
  int32_t getPointCount() const;
  // The first point added to an empty path is stored twice, so that a path
  // built by script starts at its first point.
  void addPoint(const Vector3& point);
  void clearPoints() { getWritableSettings().points.clear(); }
};

class CutsceneMovementSpline::Instance : public ElementInstanceOf<MovementSplineSettings> {
 public:
  Instance(ActionInstance* owningAction, CutsceneMovementSpline* ofElement);

  // Moves along the path (the clock does not advance); finished at the
  // first step after the path's end. A path of fewer than two points is
  // finished at once and moves nothing.
  void process(float dt) override;
  void sendActions() override;
  void finish() override;

 private:
  bool hasPath() const { return getSettings().points.size() >= 2; }

  float segment = 0.0f;
  // Index of the current segment's first point, and the one two before the
  // end of the path.
  std::size_t current = 0;
  std::size_t last = 0;
};

}  // namespace Vesk
