/*
 * Turns touch and accelerometer samples from the host into slot states, global events and screen
 * flips. A touch is placed first and changes state second, so the events of changeTouchState
 * already see the new point. A released slot keeps its state until update() frees it, and no new
 * touch can take it before then. Accelerometer samples feed the shake test directly, while the
 * tilt test reads only the filtered gravity.
 */
#include "drivers/input_driver.h"

#include <cmath>
#include <limits>

#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "core/maths.h"
#include "core/numeric.h"
#include "drivers/platform_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace Vesk {

namespace {

constexpr float kLogicalWidth = 320.0f;
constexpr float kLogicalHeight = 480.0f;
// Distance change between two fingers, in logical points, before it counts
// as a pinch.
constexpr float kZoomThreshold = 5.0f;
// The gap between the two thresholds is hysteresis: a magnitude from 1.1 to 1.5 neither starts nor
// stops a shake. A device at rest reads about 1 g, below both.
constexpr float kShakeStart = 1.5f;
constexpr float kShakeQuiet = 1.1f;
// Quiet samples after the last strong one before a shake may stop.
constexpr int32_t kShakeSamples = 6;
constexpr float kFlatZ = 0.95f;
// The weights add up to 1, so a steady sample is approached without overshoot: from 0, a constant
// x of 1 gives 0.4, 0.64, then 0.784.
constexpr float kGravityNew = 0.4f;
constexpr float kGravityKept = 0.6f;

bool isDown(TouchState state) { return state == TOUCH_PRESSED || state == TOUCH_HELD; }

// acos and asin of a value that rounding pushed just past +-1 stay defined;
// NaN stays NaN (and so matches no tilt band).
float clampUnit(float value) {
  if (value > 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

// The direction of the gravity in the screen's plane, in degrees from +x
// counter-clockwise, in [0, 360]: 360 - acos for a gravity below the x axis.
float planeAngle(const Vector3& gravity) {
  Vector3 g(gravity.x, gravity.y, 0.0f);
  g.normalize();
  float angle = std::acos(clampUnit(g.x)) * kRadiansToDegrees;
  // acos alone can't tell up from down, so the sign of y picks the half: (0, -1) gives acos 90 and
  // becomes 270.
  if (std::asin(clampUnit(g.y)) < 0.0f) angle = 360.0f - angle;
  return angle;
}

TouchState stateOfPhase(Platform::TouchPhase phase) {
  switch (phase) {
    case Platform::TouchPhase::Began:
      return TOUCH_PRESSED;
    case Platform::TouchPhase::Moved:
    case Platform::TouchPhase::Stationary:
      return TOUCH_HELD;
    case Platform::TouchPhase::Ended:
    case Platform::TouchPhase::Cancelled:
      return TOUCH_RELEASED;
  }
  return TOUCH_RELEASED;
}

}  // namespace

DriverInput::DriverInput() {
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &DriverInput::onLuaLoaded);
  }
}

DriverInput::~DriverInput() {
  // The position views scripts hold are detached with the driver.
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

int32_t DriverInput::initialise() {
  create();
  log(LOG_DEBUG, "Vesk::DriverInput::initialise() OK!\n");
  return 0;
}

void DriverInput::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("driver_input");
}

void DriverInput::update() {
  for (TouchState& slotState : state) {
    if (slotState == TOUCH_RELEASED) slotState = TOUCH_FREE;
  }
}

Vector3 DriverInput::logicalFromView(const Vector3& viewPoint, const t_ViewFit& fit) {
  const float u = viewPoint.x * fit.screenScale / fit.width;
  const float v = viewPoint.y * fit.screenScale / fit.height;
  // u and v are fractions of the drawable, stretched over the widened screen: with widthAdjust 20,
  // u = 0 gives -20 and u = 1 gives 340.
  return Vector3((kLogicalWidth + 2.0f * fit.widthAdjust) * u - fit.widthAdjust,
                 (kLogicalHeight + 2.0f * fit.heightAdjust) * v - fit.heightAdjust, 0.0f);
}

Vector3 DriverInput::viewFromLogical(const Vector3& logical, const t_ViewFit& fit) {
  const float u = (logical.x + fit.widthAdjust) / (kLogicalWidth + 2.0f * fit.widthAdjust);
  const float v = (logical.y + fit.heightAdjust) / (kLogicalHeight + 2.0f * fit.heightAdjust);
  return Vector3(u * fit.width / fit.screenScale, v * fit.height / fit.screenScale, 0.0f);
}

void DriverInput::handleTouches(std::span<const Platform::Touch> touches) {
  for (const Platform::Touch& t : touches) {
    const TouchState newState = stateOfPhase(t.phase);
    setTapCount(t.tapCount);
    // The position goes first because a press copies it to previousPosition and may measure the
    // pinch from it.
    setTouchPosition(Vector3(t.x, t.y, 0.0f), t.identity, newState == TOUCH_PRESSED);
    setTouchState(newState, t.identity);
  }
}

void DriverInput::cancelTouches() {
  changeTouchState(TOUCH_FREE, 0);
  changeTouchState(TOUCH_FREE, 1);
}

int32_t DriverInput::slotOf(Platform::TouchIdentity identity) const {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (touch[i] == identity) return i;
  }
  return -1;
}

int32_t DriverInput::firstFreeSlot() const {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (state[i] == TOUCH_FREE) return i;
  }
  return -1;
}

void DriverInput::setTouchPosition(const Vector3& viewPoint, Platform::TouchIdentity identity,
                                   bool mayTakeNewSlot) {
  // Identity 0 names no touch: it would match every slot that has none.
  if (identity == 0) return;
  int32_t slot = slotOf(identity);
  if (slot < 0 && mayTakeNewSlot) {
    slot = firstFreeSlot();
    // Claims the slot while its state is still FREE; the setTouchState that follows finds it by
    // identity.
    if (slot >= 0) touch[slot] = identity;
  }
  if (slot >= 0) storePoint(slot, viewPoint);
}

void DriverInput::storePoint(int32_t slot, const Vector3& viewPoint) {
  const Vector3 point = logicalFromView(viewPoint, viewFit);
  // A repeated point changes nothing, so getVelocity keeps the last step between two different
  // points.
  if (point == position[slot]) return;
  previousPosition[slot] = position[slot];
  position[slot] = point;
}

void DriverInput::setTouchState(TouchState newState, Platform::TouchIdentity identity) {
  if (identity == 0) return;
  int32_t slot = slotOf(identity);
  if (slot < 0) {
    // A finger that found no slot when it went down stays ignored for its whole life, even if a
    // slot frees up later.
    if (newState != TOUCH_PRESSED) return;
    slot = firstFreeSlot();
    if (slot < 0) return;
    touch[slot] = identity;
  }
  changeTouchState(newState, slot);
}

int32_t DriverInput::countDown() const {
  int32_t count = 0;
  for (TouchState slotState : state) count += isDown(slotState) ? 1 : 0;
  return count;
}

float DriverInput::slotDistance() const { return (position[0] - position[1]).magnitude(); }

void DriverInput::emit(const char* name, uint64_t data1) {
  EventManager* events = EventManager::getSingleton();
  if (events == nullptr) return;
  Event event;
  event.data1 = data1;
  events->emitGlobalEvent(name, &event);
}

void DriverInput::changeTouchState(TouchState newState, int32_t slot) {
  if (!isSlot(slot)) return;
  // Counted before the store: the press and release cases depend on how many slots were down
  // without this change.
  const int32_t downBefore = countDown();
  state[slot] = newState;
  const auto index = static_cast<uint64_t>(slot);
  switch (newState) {
    case TOUCH_PRESSED:
      // Makes the velocity start at zero instead of the jump from the slot's last touch.
      previousPosition[slot] = position[slot];
      if (downBefore == 0) {
        emit("onButtonPressed", 0);
      } else if (downBefore == 1) {
        emit("onButtonReleased", 0);
        emit("onMultiTouchPressed", 0);
        emit("onMultiTouchPressed", 1);
        // The baseline stays fixed until the next second-finger press, so onZoom carries the total
        // change: pressed 100 apart, a distance of 104 emits nothing, 106 emits 6 and 110 emits
        // 10.
        pinchDistance = slotDistance();
      }
      break;
    case TOUCH_HELD: {
      // Counted after the store. With two fingers down this runs for each reported finger, so one
      // batch can emit onZoom twice, the first time with only one point updated.
      const bool both = countDown() == 2;
      emit(both ? "onMultiTouchHeld" : "onButtonHeld", index);
      if (both) {
        const float change = slotDistance() - pinchDistance;
        if (std::fabs(change) > kZoomThreshold) emit("onZoom", floatToWord(change));
      }
      break;
    }
    case TOUCH_RELEASED:
      if (downBefore == 1) {
        emit("onButtonReleased", index);
      } else if (downBefore == 2) {
        // The finger that stays down goes on as a single touch, hence the press after the pair's
        // releases.
        emit("onMultiTouchReleased", 0);
        emit("onMultiTouchReleased", 1);
        emit("onButtonPressed", 0);
      }
      touch[slot] = 0;
      break;
    default:
      break;
  }
}

void DriverInput::onAccelerometer(const Vector3& sample) {
  // Uses the raw sample, since the low-pass below would flatten the peaks of a shake.
  detectShake(sample.magnitude());
  // A device lying almost flat has too little x and y to show a direction, so such samples leave
  // the gravity as it was; tilt() still runs on the old value.
  if (-kFlatZ < sample.z && sample.z < kFlatZ) gravity = sample * kGravityNew + gravity * kGravityKept;
  tilt();
}

void DriverInput::detectShake(float magnitude) {
  if (magnitude > kShakeStart) {
    if (!shaking) {
      shaking = true;
      emit("onShakeStart", 0);
    }
    // The decrement below already takes this to 5 in the same call, so five quiet samples bring it
    // to 0 and the sixth stops the shake.
    shakeCountdown = kShakeSamples;
  } else if (shaking && magnitude < kShakeQuiet && shakeCountdown <= 0) {
    shaking = false;
    emit("onShakeStop", 0);
  }
  // Keeps counting below 0; it is reset long before it could wrap.
  if (shakeCountdown > std::numeric_limits<int32_t>::min()) --shakeCountdown;
}

void DriverInput::tilt() {
  if (gravity.x == 0.0f && gravity.y == 0.0f) return;
  const float angle = wrapAngle(planeAngle(gravity));
  DriverPlatform* platform = DriverPlatform::getSingleton();
  if (platform == nullptr) return;
  if (platform->isKeyboardShown() && !rotateWithKeyboard) return;
  const TiltBand band = tiltBand(angle);
  // The flag makes each turn happen once, and Between matches neither branch, so an angle near a
  // bound doesn't flip the view back and forth.
  if (band == TiltBand::UpsideDown && !platform->isScreenFlipped()) {
    platform->setScreenFlipped(true);
    platform->rotateView(180.0f);
  } else if (band == TiltBand::Upright && platform->isScreenFlipped()) {
    platform->setScreenFlipped(false);
    platform->rotateView(0.0f);
  }
}

TiltBand DriverInput::tiltBand(float degrees) {
  if ((170.0f < degrees && degrees < 190.0f) || (80.0f < degrees && degrees < 100.0f)) return TiltBand::UpsideDown;
  if (degrees > 350.0f || degrees < 10.0f || (260.0f < degrees && degrees < 280.0f)) return TiltBand::Upright;
  return TiltBand::Between;
}

float DriverInput::getGravityAngle() const {
  if (gravity.x == 0.0f && gravity.y == 0.0f) return 0.0f;
  const float angle = planeAngle(gravity);
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  // Example: 270 on a flipped screen becomes 450, wrapped to 90.
  if (platform != nullptr && platform->isScreenFlipped()) return wrapAngle(angle + 180.0f);
  return angle;
}

Vector3& DriverInput::getControllerPosition(int32_t slot) {
  if (isSlot(slot)) return position[slot];
  outsideSlot = Vector3();
  return outsideSlot;
}

int32_t DriverInput::getControllerX(int32_t slot) const { return isSlot(slot) ? toInt32(position[slot].x) : 0; }

int32_t DriverInput::getControllerY(int32_t slot) const { return isSlot(slot) ? toInt32(position[slot].y) : 0; }

Vector3 DriverInput::getVelocity(int32_t slot) const {
  return isSlot(slot) ? position[slot] - previousPosition[slot] : Vector3();
}

float DriverInput::getSpeed(int32_t slot) const { return getVelocity(slot).magnitude(); }

TouchState DriverInput::getTouchState(int32_t slot) const { return isSlot(slot) ? state[slot] : TOUCH_FREE; }

void DriverInput::setControllerPosition(int32_t slot, const Vector3& point) {
  if (isSlot(slot)) position[slot] = point;
}

}  // namespace Vesk
