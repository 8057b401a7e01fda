/*
 * Moves the camera entity once per frame from two positions. cameraPosition is the lasting base,
 * while shown is a copy made anew each frame that also takes passing offsets. Rubber band,
 * momentum, cage and map boundaries change both; a running drag and the shake change shown alone,
 * and a drag is added to the base when it ends. Events and touches mostly set state that the next
 * late update reads. Handlers called on the way may destroy the owner, so some steps check that it
 * survived before going on.
 */
#include "game/camera_controller.h"

#include <cmath>
#include <cstdio>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/interpolation.h"
#include "core/noise.h"
#include "core/numeric.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/input_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"

namespace {

using Controller = ComponentCameraController;

constexpr std::array<Vesk::Handler<Controller>, 29> kHandlers{{
    {"onLateUpdate", true, &Controller::onLateUpdate},
    {"onButtonPressed", true, &Controller::onButtonPressed},
    {"onButtonReleased", true, &Controller::onButtonReleased},
    {"onZoom", true, &Controller::onZoom},
    {"onStart", false, &Controller::onStart},
    {"onStop", false, &Controller::onStop},
    {"onStartRubberband", false, &Controller::onStartRubberband},
    {"onStopRubberband", false, &Controller::onStopRubberband},
    {"onSetFollow", false, &Controller::onSetFollow},                  // data1: std::string*
    {"onSetFollowForward", false, &Controller::onSetFollowForward},    // data1: flag
    {"onPositionChanged", false, &Controller::onPositionChanged},
    {"onStartUserControl", false, &Controller::onStartUserControl},
    {"onStopUserControl", false, &Controller::onStopUserControl},
    {"onSetBandTautLength", false, &Controller::onSetBandTautLength},
    {"onSetBandMaxLength", false, &Controller::onSetBandMaxLength},
    {"onSetBandSpeed", false, &Controller::onSetBandSpeed},
    {"onDoIncreasedShake", false, &Controller::onDoIncreasedShake},    // data1: factor, data2: seconds
    {"onRecenterOnFollowee", false, &Controller::onRecenterOnFollowee},
    {"onSetShakeSpeed", false, &Controller::onSetShakeSpeed},
    {"onGetShakeSpeed", false, &Controller::onGetShakeSpeed},
    {"onSetShakeRange", false, &Controller::onSetShakeRange},
    {"onGetShakeRange", false, &Controller::onGetShakeRange},
    {"onSetCameraCage", false, &Controller::onSetCameraCage},          // data1: Rect* or null
    {"onSetTransitionDuration", false, &Controller::onSetTransitionDuration},
    {"onStartBoundaries", false, &Controller::onStartBoundaries},
    {"onStopBoundaries", false, &Controller::onStopBoundaries},
    {"onStartMomentum", false, &Controller::onStartMomentum},
    {"onStopMomentum", false, &Controller::onStopMomentum},
    {"onSetNotifyUserMoved", false, &Controller::onSetNotifyUserMoved},  // data1: flag
}};

constexpr float kMomentumScale = 300.0f;
// Compared with a squared length, so momentum shorter than about 22.4 is dropped.
constexpr float kSmallestMomentumSquared = 500.0f;
constexpr float kNotifiedDistanceStep = 5.0f;

// Seconds since start-up, never re-based.
float runningTime() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time == nullptr ? 0.0f : time->getRunningTimeInSeconds();
}

float noise(float x, float range) { return Vesk::perlinNoise1D(x, range, 3); }

// Both axes read the same curve, so their rates differ; at one common rate x and y would be equal
// and the shake would run along a diagonal.
Vesk::Vector3 noiseOffset(float t, float speed, float range) {
  return {noise(t * speed * 0.6f, range), noise(t * speed * 0.9f, range), 0.0f};
}

// Puts each coordinate of shown and kept that lies outside the box (as
// shown sees it) on the box's edge on that side; false when shown was inside.
bool clampToBox(const Vesk::Rect& box, Vesk::Vector3& shown, Vesk::Vector3& kept) {
  Vesk::Rect::Outcodes codes{};
  if (box.contains(shown, codes)) return false;
  // A point past a corner carries two codes, one for each axis. With a box from 0 to 10 on both
  // axes, shown at (12, -1) and kept at (11, 4) both end at (10, 0): kept follows the codes of
  // shown even where it was inside itself.
  for (const int code : codes) {
    switch (code) {
      case Vesk::Rect::kLeft:
        shown.x = kept.x = box.topLeft.x;
        break;
      case Vesk::Rect::kRight:
        shown.x = kept.x = box.bottomRight.x;
        break;
      case Vesk::Rect::kAbove:
        shown.y = kept.y = box.topLeft.y;
        break;
      case Vesk::Rect::kBelow:
        shown.y = kept.y = box.bottomRight.y;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// Reads the map corners once, so the two points must exist before the component is created;
// without both, the corners keep their initial values.
ComponentCameraController::ComponentCameraController() {
  const Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton();
  if (positions == nullptr || !positions->hasPosition("TLMapBoundary") || !positions->hasPosition("BRMapBoundary")) {
    return;
  }
  const Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  const float mx = drawing != nullptr ? drawing->getWidthAdjustInt() : 0.0f;
  const float my = drawing != nullptr ? drawing->getHeightAdjustInt() : 0.0f;
  // Moves both corners inwards by half the adjustment, with the height's share on x and the
  // width's on y, the same swap of axes as in getDragDelta. Adjustments of 20 in width and 10 in
  // height move the top left corner by (5, -10) and the bottom right one by (-5, 10).
  mapTopLeft = positions->findPoint("TLMapBoundary")->position + Vesk::Vector3(my / 2.0f, -mx / 2.0f, 0.0f);
  mapBottomRight = positions->findPoint("BRMapBoundary")->position + Vesk::Vector3(-my / 2.0f, mx / 2.0f, 0.0f);
}

void ComponentCameraController::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  // Makes the entity's place the first base; entity is used without a check and must not be null.
  cameraPosition = entity->getPosition();
  connectHandlers(*this, connections, kHandlers);
  checkBox("CameraController", getMapBoundary(), "the points \"TLMapBoundary\" and \"BRMapBoundary\"");
}

// ---- the frame

void ComponentCameraController::onLateUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  if (snapPending && !followName.empty()) {
    // Dropped before the lookup, so a followee that is not found costs this frame but the snap is
    // not repeated on the next one. The snap comes before the started check and so works on a
    // stopped camera too.
    snapPending = false;
    const Vesk::Entity* followed = findFollowed();
    if (followed == nullptr) return;
    cameraPosition = followed->getPosition();
  }
  if (!started) return;
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  const float step = time != nullptr ? time->getFrameTimeInSeconds() : 0.0f;
  const float unscaledStep = time != nullptr ? time->getAbsoluteFrameTimeInSeconds() : 0.0f;
  // The order below matters. The boundaries come after band, drag and cage so that they have the
  // last word on those, and the shake comes last so that it is neither clamped nor stored in the
  // base.
  Vesk::Vector3 shown = cameraPosition;
  if (rubberband) applyRubberBand(shown, step);
  // False means that the owner is gone, and self with it, so nothing further may be touched.
  if (!applyUserMove(shown, unscaledStep)) return;
  applyCage(shown, step);
  if (boundariesOn) applyBoundaries(shown);
  applyShake(shown, unscaledStep);
  shown.z = self->getPosition().z;
  self->setPosition(shown, false);
}

void ComponentCameraController::applyRubberBand(Vesk::Vector3& shown, float step) {
  if (dragging || followName.empty()) return;
  Vesk::Vector3 target;
  if (followForward) {
    target = getForwardPoint();
  } else {
    const Vesk::Entity* followed = findFollowed();
    if (followed == nullptr) return;
    target = followed->getPosition();
  }
  const Vesk::Rect box(target.x - bandMaxLength, target.y + bandMaxLength, target.z, target.x + bandMaxLength,
                       target.y - bandMaxLength, target.z);
  // Beyond the maximum length the camera is put straight on the box's edge, without easing: with a
  // length of 100 and the target at x 0, a camera at 130 goes to 100.
  if (clampToBox(box, shown, cameraPosition)) return;
  if (bandSpeed <= 0.0f) {
    shown = cameraPosition = target;
    return;
  }
  const Vesk::Vector3 away = shown - target;
  if (away.magnitude() <= bandTautLength) return;
  // Stopped time stops the band: the blend with the last pull would still
  // move the camera, by half as much each frame.
  if (step == 0.0f) return;
  // Averages the new pull with the last one to smooth changes of speed. With away at 40, a speed
  // of 2 and a step of 0.02 the new pull is 1.6; after a last pull of 0.8 the camera moves 1.2.
  // bandVelocity is thus a distance per frame, not per second.
  const Vesk::Vector3 pull = Vesk::interpolate(away * (step * bandSpeed), bandVelocity, 0.5f);
  shown.subtract(pull);
  cameraPosition.subtract(pull);
  bandVelocity = pull;
}

bool ComponentCameraController::applyUserMove(Vesk::Vector3& shown, float unscaledStep) {
  if (!dragging) {
    const float left = 1.0f - (runningTime() - userTime) / momentumDuration;
    // Momentum fades in a straight line: half a second after release, with a duration of 2, three
    // quarters of it are left. The negated test also stops on NaN, which a duration of 0 gives at
    // the moment of release.
    if (!(left > 0.0f)) return true;
    const Vesk::Vector3 move = momentum * left * unscaledStep;
    shown.add(move);
    cameraPosition.add(move);
    return true;
  }
  // A press moves nothing until the cursor does. The start is then taken again at the cursor's
  // present place, so the drag begins at a distance of zero and the view does not jump.
  if (!dragMoved) {
    const Vesk::DriverInput* input = Vesk::DriverInput::getSingleton();
    if (input == nullptr || !(input->getSpeed(0) > 0.0f)) return true;
    dragStart = Vesk::cursorScreenPosition(0);
  }
  const Vesk::Vector3 delta = getDragDelta();
  // delta is the whole way since the drag began, not this frame's part, so adding it to
  // cameraPosition here would count it again on each frame.
  shown.add(delta);
  if (notifyUserMoved) {
    float distance = delta.magnitude();
    // Tells the scripts about changes in either direction. After a report at 6, the next one comes
    // above 11 or below 1.
    if (std::fabs(lastNotifiedDistance - distance) > kNotifiedDistanceStep) {
      const bool survived = ownerSurvives(*this, [&] {
        setScriptVariable("distanceUserMoved", &distance);
        notifyEntity("onUserMovedCamera");
      });
      if (!survived) return false;
      lastNotifiedDistance = distance;
    }
  }
  dragMoved = true;
  return true;
}

void ComponentCameraController::applyCage(Vesk::Vector3& shown, float step) {
  Vesk::Rect cage(cageTopLeft, cageBottomRight);
  if (!cage.isValid()) return;
  cage.retract(getLocalViewport());
  // The cage is a soft pull, not a limit: it draws the camera towards the centre even from inside.
  // At 50 from the centre, a step of 0.02 moves it by 1; stopped time stops it.
  const Vesk::Vector3 pull = (shown - cage.getCentre()) * step;
  shown.subtract(pull);
  cameraPosition.subtract(pull);
}

void ComponentCameraController::applyBoundaries(Vesk::Vector3& shown) {
  Vesk::Rect map(mapTopLeft, mapBottomRight);
  if (!map.isValid()) return;
  // Shrinks the map by the viewport, which leaves the places where the camera may stand without
  // showing anything beyond the edge.
  map.retract(getLocalViewport());
  if (!map.isValid()) {
    const float width = map.bottomRight.x - map.topLeft.x;
    const float height = map.topLeft.y - map.bottomRight.y;
    if (!boundaryWarned) {
      boundaryWarned = true;
      if (width <= 0.0f) {
        std::printf("too narrow: %f\n", static_cast<double>(width));
      } else {
        std::printf("too height: %f\n", static_cast<double>(height));
      }
    }
    // The viewport leaves no room on this axis, so the camera is centred on it. The box is
    // extended first, by 31 for a width of -30, so that the clamp at the end gets usable edges and
    // can still limit the other axis.
    if (width <= 0.0f) {
      map.extend(1.0f - width, 0.0f);
      shown.x = cameraPosition.x = map.getCentre().x;
    }
    if (height <= 0.0f) {
      map.extend(0.0f, 1.0f - height);
      shown.y = cameraPosition.y = map.getCentre().y;
    }
  }
  clampToBox(map, shown, cameraPosition);
}

void ComponentCameraController::applyShake(Vesk::Vector3& shown, float unscaledStep) {
  // The transition's clock restarts here and not in the setters. Were it restarted by
  // onSetShakeSpeed, an onSetShakeRange in the same frame would find progress 0 and blend from the
  // old starting range instead of the one reached.
  if (shakeChanged) {
    shakeChanged = false;
    shakeChangeTime = runningTime();
  }
  const float progress = getShakeTransition();
  float speed = shakeSpeed;
  float range = shakeRange;
  boostRemaining -= unscaledStep;
  if (boostRemaining > 0.0f) {
    // Falls from 1 to 0 over the boost. Halfway, with a factor of 10, a speed of 2 becomes 11 and
    // a range of 1 becomes 2. onDoIncreasedShake gives both times the same value, so the divisor
    // is positive whenever time remains.
    const float strength = boostRemaining / boostDuration;
    speed += (speed * boostFactor - speed) * strength;
    range += (range * boostFactor * 0.3f - range) * strength;
  }
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  const float t = time != nullptr ? time->getAbsoluteTimeInSeconds() : 0.0f;
  Vesk::Vector3 offset = noiseOffset(t, speed, range);
  // Mixes two finished offsets rather than the speeds. The time is multiplied by the speed, so at
  // 1000 seconds a change from 1 to 1.01 already shifts the place on the curve by 10, and a
  // gliding speed would make the camera race.
  if (progress < 1.0f) {
    const Vesk::Vector3 old = noiseOffset(t, shakeSpeedFrom, shakeRangeFrom);
    offset = old + (offset - old) * progress;
  }
  shown.add(offset);
}

// ---- helpers

Vesk::Entity* ComponentCameraController::findFollowed() const {
  // Looks the name up on each call instead of keeping a pointer, so the followee may die or appear
  // later.
  const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  return entities != nullptr ? entities->findEntity(followName) : nullptr;
}

Vesk::Vector3 ComponentCameraController::getForwardPoint() const {
  Vesk::Event record;
  // data1 is used both ways: it carries the distance to the handler and brings back x, with y in
  // data2.
  record.data1 = Vesk::floatToWord(forwardDistance);
  if (Vesk::Entity* followed = findFollowed()) followed->emit("onGetForwardPoint", &record);
  return {Vesk::wordToFloat(record.data1), Vesk::wordToFloat(record.data2), 0.0f};
}

Vesk::Vector3 ComponentCameraController::getDragDelta() const {
  Vesk::Vector3 now = Vesk::cursorScreenPosition(0);
  Vesk::Vector3 start = dragStart;
  Vesk::screenToWorld(now);
  Vesk::screenToWorld(start);
  // Start minus now moves the camera against the cursor, and the result is then turned by a
  // quarter: (3, 0) becomes (0, -3). Both points are converted in the same call, so the same
  // conversion applies to both.
  const Vesk::Vector3 d = start - now;
  return {d.y, -d.x, 0.0f};
}

Vesk::Rect ComponentCameraController::getLocalViewport() const {
  Vesk::Rect viewport;
  getEntity()->emit("onGetLocalViewport", &viewport);
  return viewport;
}

float ComponentCameraController::getShakeTransition() const {
  const float elapsed = runningTime() - shakeChangeTime;
  // Tested before the division, so a duration of 0 counts as finished at once.
  if (elapsed >= transitionDuration) return 1.0f;
  return Vesk::clampFloat(elapsed / transitionDuration, 0.0f, 1.0f);
}

// Gives the setting on its way from old to new, without the boost: from 1 to 3 at a quarter of the
// transition it is 1.5.
float ComponentCameraController::getBlendedShakeSpeed() const {
  return shakeSpeedFrom + (shakeSpeed - shakeSpeedFrom) * getShakeTransition();
}

float ComponentCameraController::getBlendedShakeRange() const {
  return shakeRangeFrom + (shakeRange - shakeRangeFrom) * getShakeTransition();
}

void ComponentCameraController::startUserControl() {
  if (userControl) return;
  // A button already held does not turn into a drag; that takes a new press.
  dragging = false;
  userControl = true;
  dragStart = Vesk::cursorScreenPosition(0);
}

void ComponentCameraController::stopUserControl() {
  if (!userControl) return;
  if (dragging) {
    // A drag cut short is added to the base, or the view would jump back to where the drag began.
    cameraPosition.add(getDragDelta());
    dragging = false;
  }
  userControl = false;
}

// ---- touches

void ComponentCameraController::onButtonPressed(void* /*data*/) {
  if (!userControl) return;
  dragStart = Vesk::cursorScreenPosition(0);
  dragging = true;
  dragMoved = false;
  userTime = runningTime();
  // A new press stops the glide left over from the last drag. The state is complete before the
  // scripts are told, as their handlers may call back into this component.
  momentum = Vesk::Vector3();
  lastNotifiedDistance = 0.0f;
  notifyEntity("onStartUserCamera");
}

void ComponentCameraController::onButtonReleased(void* /*data*/) {
  dragging = false;
  if (!userControl) return;
  if (!ownerSurvives(*this, [this] { notifyEntity("onStopUserCamera"); })) return;
  // The handlers may have taken control away, so it is checked again. A press without movement
  // leaves the base as it was.
  if (!userControl || !dragMoved) return;
  cameraPosition.add(getDragDelta());
  userTime = runningTime();
  if (!momentumOn) return;
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  const float unscaledStep = time != nullptr ? time->getAbsoluteFrameTimeInSeconds() : 0.0f;
  // With a step of 0.02, a cursor velocity of 5 gives 30, which is kept; 3 gives 18, which falls
  // below the smallest momentum and is dropped.
  momentum = Vesk::cursorVelocity(0) * unscaledStep * kMomentumScale;
  if (momentum.squaredMagnitude() < kSmallestMomentumSquared) momentum = Vesk::Vector3();
}

void ComponentCameraController::onZoom(void* data) {
  const float change = eventFloat(data);
  notifyEntity("onUserZoom", &change);
}

// ---- entity events

void ComponentCameraController::onStart(void* /*data*/) {
  started = true;
  startUserControl();
}

void ComponentCameraController::onStop(void* /*data*/) {
  started = false;
  stopUserControl();
}

void ComponentCameraController::onStartRubberband(void* /*data*/) { rubberband = true; }
void ComponentCameraController::onStopRubberband(void* /*data*/) { rubberband = false; }

void ComponentCameraController::onSetFollow(void* data) {
  if (const std::string* name = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1)) followName = *name;
}

void ComponentCameraController::onSetFollowForward(void* data) { followForward = eventRecord(data).data1 != 0; }

// Takes over the entity's position together with offsets in it. Run for the position that
// onLateUpdate sets, it would build shake and drag into the base frame after frame.
void ComponentCameraController::onPositionChanged(void* /*data*/) { cameraPosition = getEntity()->getPosition(); }

void ComponentCameraController::onStartUserControl(void* /*data*/) { startUserControl(); }
void ComponentCameraController::onStopUserControl(void* /*data*/) { stopUserControl(); }

void ComponentCameraController::onSetBandTautLength(void* data) { bandTautLength = eventFloat(data); }
void ComponentCameraController::onSetBandMaxLength(void* data) { bandMaxLength = eventFloat(data); }
void ComponentCameraController::onSetBandSpeed(void* data) { bandSpeed = eventFloat(data); }

void ComponentCameraController::onDoIncreasedShake(void* data) {
  boostFactor = eventFloat(data);
  boostRemaining = boostDuration = Vesk::wordToFloat(eventRecord(data).data2);
}

void ComponentCameraController::onRecenterOnFollowee(void* /*data*/) {
  if (followName.empty()) return;
  // Leaves cameraPosition alone; the base follows when onPositionChanged runs.
  getEntity()->setPosition(getForwardPoint(), true);
}

void ComponentCameraController::onSetShakeSpeed(void* data) {
  // Must come before the new target is stored, so that the transition starts from the speed
  // reached: halfway from 1 to 3, a new target of 5 blends from 2.
  shakeSpeedFrom = getBlendedShakeSpeed();
  shakeSpeed = eventFloat(data);
  shakeChanged = true;
}

void ComponentCameraController::onGetShakeSpeed(void* data) { answerFloat(data, getBlendedShakeSpeed()); }

void ComponentCameraController::onSetShakeRange(void* data) {
  shakeRangeFrom = getBlendedShakeRange();
  shakeRange = eventFloat(data);
  shakeChanged = true;
}

void ComponentCameraController::onGetShakeRange(void* data) { answerFloat(data, getBlendedShakeRange()); }

void ComponentCameraController::onSetCameraCage(void* data) {
  const Vesk::Rect* cage = eventRecord(data).pointer<const Vesk::Rect>(Vesk::Event::DATA1);
  // The corners are copied, so the sender's rectangle need not outlive the event.
  cageTopLeft = cage != nullptr ? cage->topLeft : Vesk::Vector3();
  cageBottomRight = cage != nullptr ? cage->bottomRight : Vesk::Vector3();
  if (cage != nullptr) checkBox("CameraController", *cage, "onSetCameraCage");
}

void ComponentCameraController::onSetTransitionDuration(void* data) { transitionDuration = eventFloat(data); }
void ComponentCameraController::onStartBoundaries(void* /*data*/) { boundariesOn = true; }
void ComponentCameraController::onStopBoundaries(void* /*data*/) { boundariesOn = false; }
void ComponentCameraController::onStartMomentum(void* /*data*/) { momentumOn = true; }
void ComponentCameraController::onStopMomentum(void* /*data*/) { momentumOn = false; }

void ComponentCameraController::onSetNotifyUserMoved(void* data) { notifyUserMoved = eventRecord(data).data1 != 0; }

int32_t registerComponentCameraController(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentCameraController>(table, "CameraController");
}
