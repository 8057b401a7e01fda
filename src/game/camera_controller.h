// The "CameraController" component: moves the world camera entity that
// carries it (beside its "Camera" component). Each late update, once started,
// it derives the shown position from its own camera centre through, in this
// order: a rubber band after the followed entity (its walker's forward point,
// or its position), the player's drag and the momentum after a release, an
// optional cage, the map boundaries (the scene's points "TLMapBoundary" and
// "BRMapBoundary", both needed) and a slow noise shake; a cage or map box
// that cannot be used is told in a warning. Only lasting moves reach the
// centre; the drag in progress and the shake are shown only. The
// scripts steer it through entity events and hear the player's camera moves
// ("onStartUserCamera", "onStopUserCamera", "onUserMovedCamera", "onUserZoom"
// and the field "distanceUserMoved").
//
// Intervals since a press or release are measured on the time manager's
// running time, which is never re-based, so a long frame neither stops nor
// strengthens the momentum. The followed entity is looked up by name each
// time it is needed. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentCameraController : public Vesk::Component {
 public:
  // Reads the map rectangle from the position manager's boundary points.
  ComponentCameraController();
  ~ComponentCameraController() override = default;
  void setEntity(Vesk::Entity* entity) override;

  const Vesk::Vector3& getCameraPosition() const { return cameraPosition; }
  const Vesk::Vector3& getMomentum() const { return momentum; }
  // The map rectangle; not valid (so never applied) without both points.
  Vesk::Rect getMapBoundary() const { return {mapTopLeft, mapBottomRight}; }
  bool isStarted() const { return started; }
  bool hasUserControl() const { return userControl; }
  bool isDragging() const { return dragging; }
  // The shake values blended by the transition's progress.
  float getBlendedShakeSpeed() const;
  float getBlendedShakeRange() const;

  void onLateUpdate(void* data);
  void onButtonPressed(void* data);
  void onButtonReleased(void* data);
  void onZoom(void* data);
  void onStart(void* data);
  void onStop(void* data);
  void onStartRubberband(void* data);
  void onStopRubberband(void* data);
  void onSetFollow(void* data);
  void onSetFollowForward(void* data);
  void onPositionChanged(void* data);
  void onStartUserControl(void* data);
  void onStopUserControl(void* data);
  void onSetBandTautLength(void* data);
  void onSetBandMaxLength(void* data);
  void onSetBandSpeed(void* data);
  void onDoIncreasedShake(void* data);
  void onRecenterOnFollowee(void* data);
  void onSetShakeSpeed(void* data);
  void onGetShakeSpeed(void* data);
  void onSetShakeRange(void* data);
  void onGetShakeRange(void* data);
  void onSetCameraCage(void* data);
  void onSetTransitionDuration(void* data);
  void onStartBoundaries(void* data);
  void onStopBoundaries(void* data);
  void onStartMomentum(void* data);
  void onStopMomentum(void* data);
  void onSetNotifyUserMoved(void* data);

 private:
  void startUserControl();
  void stopUserControl();
  // The entity named followName, borrowed for the event; null when none.
  Vesk::Entity* findFollowed() const;
  // The followed entity's look-ahead point; (forwardDistance, 0, 0) when
  // nobody answers.
  Vesk::Vector3 getForwardPoint() const;
  // The drag since dragStart in world units, turned as the camera is.
  Vesk::Vector3 getDragDelta() const;
  // The owner's view rectangle about the origin; empty when unanswered.
  Vesk::Rect getLocalViewport() const;
  float getShakeTransition() const;

  // The per-frame steps on the shown position; each keeps cameraPosition in
  // step where the move lasts. applyUserMove is false when a script notice
  // destroyed the owner (and this component).
  void applyRubberBand(Vesk::Vector3& shown, float step);
  bool applyUserMove(Vesk::Vector3& shown, float unscaledStep);
  void applyCage(Vesk::Vector3& shown, float step);
  void applyBoundaries(Vesk::Vector3& shown);
  void applyShake(Vesk::Vector3& shown, float unscaledStep);

  Vesk::Vector3 cameraPosition;
  float userTime = 0.0f;
  bool snapPending = true;
  bool started = false;
  bool userControl = false;
  bool shakeChanged = false;
  float shakeSpeedFrom = 0.3f;
  float shakeRangeFrom = 6.0f;
  float shakeSpeed = 0.3f;
  float shakeRange = 6.0f;
  float transitionDuration = 0.5f;
  float shakeChangeTime = 0.0f;
  float boostRemaining = 0.0f;
  float boostDuration = 0.0f;
  float boostFactor = 0.0f;
  std::string followName;
  Vesk::Vector3 bandVelocity;
  bool followForward = true;
  bool rubberband = true;
  float forwardDistance = 110.0f;
  float bandMaxLength = 1024.0f;
  float bandTautLength = 30.0f;
  float bandSpeed = 1.5f;
  bool boundariesOn = true;
  bool boundaryWarned = false;
  Vesk::Vector3 mapTopLeft;
  Vesk::Vector3 mapBottomRight;
  bool dragging = false;
  bool dragMoved = false;
  bool momentumOn = true;
  Vesk::Vector3 dragStart;
  Vesk::Vector3 momentum;
  float lastNotifiedDistance = 0.0f;
  float momentumDuration = 1.5f;
  bool notifyUserMoved = true;
  Vesk::Vector3 cageTopLeft;
  Vesk::Vector3 cageBottomRight;
  std::array<Vesk::TConnection<ComponentCameraController>, 29> connections;
};

// Registers ComponentCameraController under "CameraController"; 1 when
// added, 0 when the name was taken.
int32_t registerComponentCameraController(Vesk::ComponentFactoryTable& table);
