// The "WorldMover" component: drags a large piece of scenery along one axis
// after a touch slot or a leader entity, keeping the offset it had at the
// grab, optionally at a limited speed, clamped between two constraints on the
// axis with the other axis held. It reports constraint hits and a smoothed
// drag velocity to the scripts, plays a looping rubble sound whose "friction"
// follows the drag speed (stopped, with its fade-out, when the component is
// destroyed), and drags follower entities whose offsets on the axis scale
// with where the mover stands in its scale range. Limits still at their
// infinite defaults do not clamp, and a scale range that is not finite leaves
// followers their full offsets. Entities are held by weak references.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace FMOD::Studio {
class EventInstance;
}

struct WorldMoverFollower {
  Vesk::WeakEntityRef entity;
  // The mover's normalised position when the follower was added.
  float addedAt = 0.0f;
  // Follower position minus mover position at that moment.
  Vesk::Vector3 offset;
  // The offset's scale at normalised position 0.
  float factor = 1.0f;
};

class ComponentWorldMover : public Vesk::Component {
 public:
  ComponentWorldMover() = default;
  ~ComponentWorldMover() override;
  void setEntity(Vesk::Entity* entity) override;
  // Children "Speed" (follow speed, 0 jumps) and "SpeedCap".
  void load(const TiXmlElement& element) override;

  // Where the mover stands between the scale limits, in [0, 1]; 1 while the
  // limits are not finite; for equal limits 1 beyond them and 0 up to them.
  float getNormalisedPosition() const;
  const Vesk::Vector3& getVelocity() const { return velocity; }
  float getSpeed() const { return speed; }
  char getAxis() const { return axis; }
  float getConstraintMin() const { return constraintMin; }
  float getConstraintMax() const { return constraintMax; }
  float getScaleMin() const { return scaleMin; }
  float getScaleMax() const { return scaleMax; }
  bool isAtConstraint() const { return atConstraint; }
  float getFollowSpeed() const { return followSpeed; }
  float getSpeedCap() const { return speedCap; }
  int32_t getCursorSlot() const { return cursorSlot; }
  const std::vector<WorldMoverFollower>& getFollowers() const { return followers; }
  // The playing rubble sound, a handle of the audio driver's pool; null when
  // none plays.
  FMOD::Studio::EventInstance* getRubbleInstance() const { return rubbleInstance; }

  void onUpdate(void* data);
  void onAddEntity(void* data);          // data1: entity; data2: factor
  void onFollow(void* data);             // data1: leader entity or null (release)
  void onFollowCursor(void* data);       // data1: slot; negative releases, 0 and 1 follow
  void onSetConstraints(void* data);     // data1: axis text; data2, data3: limits
  void onUseConstraints(void* data);
  void onSetScaleConstraints(void* data);
  void onSetRubbleSound(void* data);     // data1: event path
  void onSetKeepRubble(void* data);
  void onGetVelocity(void* data);
  void onStopRubble(void* data);
  void onSetRubbleKeyOff(void* data);    // data1: "stop" or a key-off name; data2, data3: stop and start speeds
  void onNotifyLeaderPositionChange(void* data);
  void onSetFollowSpeed(void* data);

 private:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  Vesk::Vector3 getTargetPosition() const;
  // Each is false once the owner is gone; the caller then returns at once.
  bool applyConstraints(Vesk::Vector3& p);
  bool processVelocity(const Vesk::Vector3& sample, float dt);
  bool startRubble(float dt);
  void stopRubble();

  std::vector<WorldMoverFollower> followers;
  char axis = 'x';
  float constraintMin = kInfinity;
  float constraintMax = kInfinity;
  float scaleMin = kInfinity;
  float scaleMax = kInfinity;
  bool atConstraint = false;
  bool useConstraints = true;
  float speed = 0.0f;
  float speedCap = 0.05f;
  Vesk::Vector3 velocity;
  std::string rubbleSound;
  FMOD::Studio::EventInstance* rubbleInstance = nullptr;
  std::string rubbleKeyOff;
  bool rubblePlaying = false;
  float rubbleStopSpeed = 0.0f;
  float rubbleStartSpeed = 0.2f;
  bool keepRubble = false;
  bool leaderMoved = false;
  float followSpeed = 0.0f;
  int32_t cursorSlot = -1;
  Vesk::WeakEntityRef leader;
  Vesk::Vector3 grabOffset;
  Vesk::Vector3 previousTarget;
  std::array<Vesk::TConnection<ComponentWorldMover>, 14> connections;
};

// Registers ComponentWorldMover under "WorldMover"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentWorldMover(Vesk::ComponentFactoryTable& table);
