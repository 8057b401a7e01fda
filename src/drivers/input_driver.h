// The input driver: two touch slots on the 320 x 480 logical screen with a
// state, a position and a previous position each; the global touch events
// that presses, holds, releases, a second finger and pinches produce; shake
// detection and the low-pass gravity that turns the screen upside down when
// the device is turned over. The hosts' touch events and accelerometer
// samples come in through handleTouches, cancelTouches and onAccelerometer
// (the shell forwards its InputSink here); everything else reads the slots.
// Uses the event manager, the platform driver (keyboard, view rotation,
// flipped flag) and, for scripts, the Lua manager. Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "core/connection.h"
#include "core/singleton.h"
#include "core/vector3.h"
#include "platform/host/input_sink.h"

namespace Vesk {

// Bit values: a slot is down while PRESSED or HELD; only a FREE slot takes a
// new touch.
enum TouchState : int32_t {
  TOUCH_PRESSED = 1,
  TOUCH_HELD = 2,
  TOUCH_RELEASED = 4,
  TOUCH_FREE = 8,
};

// How view points map onto the logical screen: the drawable's size in
// pixels, the pixels per view point, and the screen-fit margins in logical
// points that widen the 320 x 480 screen on a device of another shape.
struct t_ViewFit {
  float width = 320.0f;
  float height = 480.0f;
  float screenScale = 1.0f;
  float widthAdjust = 0.0f;
  float heightAdjust = 0.0f;
};

// What a tilt angle does to the screen: upside down (within 10 degrees of
// 90 or 180) flips it, upright (within 10 of 0 or 270) unflips it, the bands
// between leave it. Every bound is strict.
enum class TiltBand { UpsideDown, Upright, Between };

class DriverInput : public Singleton<DriverInput> {
 public:
  static constexpr int32_t kSlots = 2;
  static bool isSlot(int32_t slot) { return slot == 0 || slot == 1; }

  // Makes the driver (replacing an earlier one): both slots free, listening
  // for "onLuaLoaded" when an event manager exists (which must then outlive
  // the driver). Logs its start and returns 0.
  static int32_t initialise();
  // Detaches the scripts' handles on the driver and its position records.
  ~DriverInput();

  // Once a frame: released slots become free, slot 0 first. No event.
  void update();

  // The fit used to place view points; the shell sets it once the graphics
  // drivers know the drawable and the screen fit.
  void setViewFit(const t_ViewFit& fit) { viewFit = fit; }
  // Lives as long as the driver.
  const t_ViewFit& getViewFit() const { return viewFit; }
  // The logical point of a view point, and back (for sources that script
  // logical points). Pure functions of the fit.
  static Vector3 logicalFromView(const Vector3& viewPoint, const t_ViewFit& fit);
  static Vector3 viewFromLogical(const Vector3& logical, const t_ViewFit& fit);

  // One touch event of the host: for each touch in order, its tap count, its
  // position (a new slot only for a touch that began), then its state.
  void handleTouches(std::span<const Platform::Touch> touches);
  // The host took every touch away: both slots free, no event.
  void cancelTouches();

  // The slot owned by the touch, else (when allowed) the first free slot,
  // gets the point; a touch with neither is ignored.
  void setTouchPosition(const Vector3& viewPoint, Platform::TouchIdentity touch, bool mayTakeNewSlot);
  // The touch's slot changes state; a touch without one takes the first free
  // slot on a press and is dropped otherwise.
  void setTouchState(TouchState state, Platform::TouchIdentity touch);
  // Stores the state and emits the touch events for it. Slots other than 0
  // and 1 are ignored; TOUCH_FREE only stores.
  void changeTouchState(TouchState state, int32_t slot);
  void setTapCount(uint32_t count) { tapCount = count; }
  void setRotateWithKeyboard(bool rotate) { rotateWithKeyboard = rotate; }
  // One accelerometer sample in g: shake, gravity, then the screen flip.
  void onAccelerometer(const Vector3& sample);
  // The band of an angle in [0, 360).
  static TiltBand tiltBand(float degrees);

  // Readers. A slot other than 0 and 1 reads as a slot at the origin that
  // never moved (and the position reference is then a scratch record, zeroed
  // at each such call).
  // The slot's own position record: lives as long as the driver; writes
  // through it move the slot until the next touch event overwrites it.
  Vector3& getControllerPosition(int32_t slot);
  int32_t getControllerX(int32_t slot) const;
  int32_t getControllerY(int32_t slot) const;
  // Position minus previous position.
  Vector3 getVelocity(int32_t slot) const;
  float getSpeed(int32_t slot) const;
  // TOUCH_FREE for a slot other than 0 and 1.
  TouchState getTouchState(int32_t slot) const;
  uint32_t getTapCount() const { return tapCount; }
  int32_t numHands() const { return hands; }
  // The gravity's direction in the screen's plane in degrees from +x, in
  // [0, 360] (360 minus the angle below the x axis); while the screen is
  // flipped turned by 180 into [0, 360). 0 while the gravity has no x or y.
  float getGravityAngle() const;
  // The low-passed acceleration in g; lives as long as the driver.
  const Vector3& getGravity() const { return gravity; }
  bool isShaking() const { return shaking; }
  // Overwrites the slot's position (not its previous position); other slots
  // are ignored.
  void setControllerPosition(int32_t slot, const Vector3& point);

 private:
  friend class Singleton<DriverInput>;
  DriverInput();

  // Registers the input script API into each new Lua state.
  void onLuaLoaded(void* data);

  // The slot index owned by the touch, or -1.
  int32_t slotOf(Platform::TouchIdentity touch) const;
  // The first free slot, or -1.
  int32_t firstFreeSlot() const;
  int32_t countDown() const;
  float slotDistance() const;
  void emit(const char* name, uint64_t data1);
  void storePoint(int32_t slot, const Vector3& viewPoint);
  void detectShake(float magnitude);
  void tilt();

  Vector3 position[kSlots];
  Vector3 previousPosition[kSlots];
  float pinchDistance = 0.0f;
  bool rotateWithKeyboard = false;
  bool shaking = false;
  Vector3 gravity;
  TouchState state[kSlots] = {TOUCH_FREE, TOUCH_FREE};
  Platform::TouchIdentity touch[kSlots] = {0, 0};
  uint32_t tapCount = 0;
  // The host tells no device idiom: one hand, as on a phone.
  int32_t hands = 1;
  // Samples since the last one above the shake threshold, counted down.
  int32_t shakeCountdown = 0;
  t_ViewFit viewFit;
  Vector3 outsideSlot;
  // Last, so that it disconnects first.
  TConnection<DriverInput> luaLoadedConnection;
};

}  // namespace Vesk
