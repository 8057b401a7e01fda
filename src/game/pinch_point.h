// The "PinchPoint" component: one of two paired points of a two-finger pinch.
// While pinched ("onStartPinch" with touch slot 0 or 1) the point that is
// farther along the pinch (nearer with "PinchOut") follows its finger, held
// on its locked axis, and the other sits at its mirror image through point B.
// A finger that strays beyond the lost range is reported ("onPinchLost"); on
// request the point slides back along its free axis to point A and reports
// "onPinchResetted". A point without a pinched partner just follows its
// finger. The partner is held by a weak reference. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentPinchPoint : public Vesk::Component {
 public:
  ComponentPinchPoint() = default;
  void setEntity(Vesk::Entity* entity) override;
  // Child "Axis": its first letter locks that coordinate ('x' resets along y,
  // 'y' along x, 'z' along z); child "PinchOut" present: the pinch widens.
  void load(const TiXmlElement& element) override;

  // The touch slot, -1 when not pinched.
  int32_t getPinchTouch() const { return pinchTouch; }
  char getLockedAxis() const { return lockedAxis; }
  char getResetAxis() const { return resetAxis; }
  bool isPinchOut() const { return pinchOut; }
  bool isResetting() const { return resetting; }
  // The distance from point B of the finger (plus the grab offset, held on the
  // locked axis); cached until the next late update. Infinite when not pinched.
  float getFingerDistance();

  void onUpdate(void* data);
  void onLateUpdate(void* data);
  // data1: the touch slot as a float; only 0 and 1 are taken.
  void onStartPinch(void* data);
  void onStopPinch(void* data);
  // data1, data2: point A and point B (Vector3).
  void onSetPinchPoints(void* data);
  // data1: the paired entity, asked for its pinch point.
  void onSetOtherPinchPoint(void* data);
  void onGetPinchPoint(void* data);
  void onSetLostRange(void* data);
  void onResetPinch(void* data);
  void onSetPinchReset(void* data);

 private:
  // The partner's component while the partner lives; else null.
  ComponentPinchPoint* partner() const;
  Vesk::Vector3 fingerPosition() const;
  void resetStep(float step);

  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  bool resetting = false;
  float resetSpeed = 5.0f;
  int32_t pinchTouch = -1;
  char lockedAxis = 0;
  char resetAxis = 0;
  float lostRange = kInfinity;
  bool pinchOut = false;
  float fingerDistance = kInfinity;
  Vesk::Vector3 pointA;
  Vesk::Vector3 pointB;
  Vesk::Vector3 fingerOffset;
  Vesk::WeakEntityRef otherEntity;
  ComponentPinchPoint* otherPinch = nullptr;
  std::array<Vesk::TConnection<ComponentPinchPoint>, 10> connections;
};

// Registers ComponentPinchPoint under "PinchPoint"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentPinchPoint(Vesk::ComponentFactoryTable& table);
