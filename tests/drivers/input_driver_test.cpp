// The input driver driven as the hosts drive it: scripted touch sequences in
// the headless input-file format go through the player and the touch tracker
// into the driver, which emits the global touch events recorded here. Also
// the slot rules, the shake countdown, the tilt bands and the position
// mapping.
#include "drivers/input_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "drivers/platform_driver.h"
#include "engine/connection.h"
#include "engine/event.h"
#include "engine/event_manager.h"
#include "engine/event_words.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/input_file.h"
#include "platform/host/input_sink.h"

namespace {

using Vesk::DriverInput;
using Vesk::DriverPlatform;
using Vesk::EventManager;
using Vesk::t_ViewFit;
using Vesk::TiltBand;
using Vesk::Vector3;
using Vesk::Platform::Touch;
using Vesk::Platform::TouchPhase;
using Lines = std::vector<std::string>;

// "%g" drops trailing zeros and prints six significant digits, so 8.0f reads "8" and 6.5f reads
// "6.5"; the expected event lines depend on that form.
std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Looks the singleton up on each call, because some tests initialise the driver a second time.
// Call it only between DriverInput::initialise() and shutdown().
DriverInput& input() { return *DriverInput::getSingleton(); }

// Records every global event of the driver as "name data1" (onZoom's data1
// as its float); "onButtonPressed" also shows slot 0's position, which is
// what its listeners read.
class EventLog {
 public:
  // Connects while it is being built, so the EventManager must already be initialised.
  EventLog() {
    for (const char* name : {"onButtonPressed", "onButtonHeld", "onButtonReleased", "onMultiTouchPressed",
                             "onMultiTouchHeld", "onMultiTouchReleased", "onZoom", "onShakeStart", "onShakeStop"}) {
      listeners.emplace_back(name, &lines);
    }
  }

  // Hands over the lines gathered since the last call and leaves the log empty, so each
  // expectation sees only the events of its own step.
  Lines take() {
    Lines taken;
    taken.swap(lines);
    return taken;
  }

 private:
  struct Listener {
    // The body reads the member name, which is already set; the parameter eventName has been moved
    // from by then.
    Listener(std::string eventName, Lines* log) : name(std::move(eventName)), lines(log) {
      connection.connect(EventManager::getSingleton()->getSignal(name), this, &Listener::heard);
    }
    void heard(void* data) {
      const auto* event = static_cast<const Vesk::Event*>(data);
      std::string line = name;
      if (name == "onZoom") {
        line += " " + number(Vesk::wordToFloat(event->data1));
      } else if (name.rfind("onShake", 0) != 0) {
        // rfind with position 0 can match only at the very start, which makes this a "starts with"
        // test. Shake events are logged by their name alone.
        line += " " + std::to_string(event->data1);
      }
      if (name == "onButtonPressed") {
        // The position is read while the event is being delivered, so the line shows what a
        // listener would see at that moment, even if the slot moves later in the same frame.
        const Vector3& p = input().getControllerPosition(0);
        line += " at " + number(p.x) + "," + number(p.y);
      }
      lines->push_back(line);
    }
    std::string name;
    // Not owned: it points at EventLog::lines, which has to outlive the listener.
    Lines* lines;
    // Declared last, so it is destroyed first, while name and lines, which heard() uses, still
    // exist.
    Vesk::TConnection<Listener> connection;
  };

  // Declared before listeners, so it is destroyed after them and their pointers to it stay valid.
  Lines lines;
  // A deque, because emplace_back never moves its existing elements. Each Listener passes its own
  // address to its connection, and a vector that grew would relocate the listeners and leave those
  // addresses dangling.
  std::deque<Listener> listeners;
};

// What the shell does with the hosts' input: touches and samples to the
// driver.
class DriverSink final : public Vesk::Platform::InputSink {
 public:
  void touchesChanged(std::span<const Touch> touches) override { input().handleTouches(touches); }
  void touchesCancelled() override { input().cancelTouches(); }
  void acceleration(const Vector3& sample) override { input().onAccelerometer(sample); }
  // Text, return and activation calls are dropped, as the tests look only at touches and
  // acceleration.
  void textTyped(const std::string&) override {}
  void returnPressed() override {}
  void resignActive() override {}
  void becomeActive() override {}
};

// Runs the real driver over a fake host. script() loads a touch sequence and each frame() call
// plays one frame of it; tests may also call the driver directly and read the events with
// log->take().
class InputDriverTest : public testing::Test {
 protected:
  // The host is already installed here, since members are built before this body runs. The log
  // comes last because it connects to signals of the EventManager.
  InputDriverTest() {
    DriverPlatform::initialise();
    EventManager::initialise();
    DriverInput::initialise();
    log = std::make_unique<EventLog>();
  }
  ~InputDriverTest() override {
    // The log goes first, as its listeners are connected to the EventManager's signals; the
    // singletons then shut down in the reverse of their start order.
    log.reset();
    DriverInput::shutdown();
    EventManager::shutdown();
    DriverPlatform::shutdown();
  }

  void script(const char* text) {
    auto file = Vesk::Platform::parseInputFile(text, "test");
    // ASSERT_TRUE leaves only script(), not the test that called it, and it needs a function that
    // returns void.
    ASSERT_TRUE(file.ok()) << file.error;
    player = std::make_unique<Vesk::Platform::InputFilePlayer>(std::move(file.records));
    // A new script starts at frame 0 again, for which frame() runs no update first.
    nextFrame = 0;
  }
  // The frame loop: the previous frame's tick (the driver's update), then
  // this frame's input. Returns the events the input gave.
  Lines frame() {
    // Frame 0 has no frame before it, so no tick. The order matters: the tick frees slots released
    // in the frame before, and only then does this frame's input look for a free slot.
    if (nextFrame > 0) input().update();
    player->deliverFrame(nextFrame++, sink);
    return log->take();
  }

  Vesk::Platform::FakeHost host;
  // Declared after host, so it is taken down before the host it refers to.
  Vesk::Platform::ScopedHost installed{host};
  // Held by pointer so that it can be built after EventManager::initialise() and dropped before
  // its shutdown.
  std::unique_ptr<EventLog> log;
  DriverSink sink;
  std::unique_ptr<Vesk::Platform::InputFilePlayer> player;
  uint64_t nextFrame = 0;
};

TEST_F(InputDriverTest, InitialiseLogsAndLeavesBothSlotsFree) {
  testing::internal::CaptureStdout();
  // The fixture has initialised the driver already; this second call is made to capture its output
  // and return code.
  EXPECT_EQ(DriverInput::initialise(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Vesk::DriverInput::initialise() OK!\n");
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_FREE);
  EXPECT_EQ(input().getTouchState(1), Vesk::TOUCH_FREE);
  EXPECT_EQ(input().numHands(), 1);
  EXPECT_EQ(input().getTapCount(), 0u);
}

TEST_F(InputDriverTest, OneFingerPressHoldReleaseAndTheSlotFreesAFrameLater) {
  // Each script line gives a frame, an action, a finger and a point: "2 move 0 110 205" moves
  // finger 0 to (110, 205) in frame 2. Frame 1 has no line and so plays as a rest.
  script("0 down 0 100 200\n"
         "2 move 0 110 205\n"
         "3 up 0 111 206\n");
  EXPECT_EQ(frame(), Lines({"onButtonPressed 0 at 100,200"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_PRESSED);
  EXPECT_EQ(input().getVelocity(0), Vector3());  // a new touch has no velocity
  EXPECT_EQ(frame(), Lines());  // resting: no touch event
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_PRESSED);
  EXPECT_EQ(frame(), Lines({"onButtonHeld 0"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_HELD);
  EXPECT_EQ(input().getControllerPosition(0), Vector3(110, 205, 0));
  // Velocity is the current position minus the previous one: 110 - 100 = 10 and 205 - 200 = 5.
  EXPECT_EQ(input().getVelocity(0), Vector3(10, 5, 0));
  EXPECT_EQ(frame(), Lines({"onButtonReleased 0"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_RELEASED);
  // The lift carries a point of its own, which becomes the slot's position.
  EXPECT_EQ(input().getControllerPosition(0), Vector3(111, 206, 0));
  // The tick at the start of this frame turns the slot from released to free, and it sends no
  // event for that.
  EXPECT_EQ(frame(), Lines());
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_FREE);
  EXPECT_EQ(input().getControllerPosition(0), Vector3(111, 206, 0));  // kept after the lift
}

// A finger that rests makes no touch event: one move, then 60 frames at rest,
// is one held notice.
TEST_F(InputDriverTest, ARestingFingerGivesNoHeldNotices) {
  script("0 down 0 100 200\n1 move 0 130 200\n");
  int held = 0;
  // Frame 0 is the press, frame 1 the move, and frames 2 to 61 are the 60 at rest.
  for (int i = 0; i < 62; ++i) {
    for (const std::string& line : frame()) held += line == "onButtonHeld 0" ? 1 : 0;
  }
  EXPECT_EQ(held, 1);
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_HELD);
}

// The second finger's press hands the first one in as stationary: its
// point is unchanged, so it keeps its velocity.
TEST_F(InputDriverTest, AnUnmovedFingerKeepsTheVelocityOfItsLastMove) {
  script("0 down 0 100 100\n1 move 0 110 105\n3 down 1 200 200\n");
  frame();
  frame();
  frame();
  // The fourth frame brings finger 1. Finger 0 is reported as held first, then its single touch is
  // ended and both slots are pressed as a multi-touch.
  EXPECT_EQ(frame(), Lines({"onButtonHeld 0", "onButtonReleased 0", "onMultiTouchPressed 0", "onMultiTouchPressed 1"}));
  EXPECT_EQ(input().getVelocity(0), Vector3(10, 5, 0));
  // Speed is the length of the velocity: the square root of 10 * 10 + 5 * 5 = 125.
  EXPECT_FLOAT_EQ(input().getSpeed(0), std::sqrt(125.0f));
}

TEST_F(InputDriverTest, ASecondFingerJoinsAndTheSingleTouchEnds) {
  script("0 down 0 100 240\n"
         "0 down 1 200 240\n"
         "1 move 1 201 240\n");
  // Both fingers go down in frame 0, yet each script line is a touch event of its own: the first
  // opens a single touch, the second turns it into a multi-touch.
  EXPECT_EQ(frame(), Lines({"onButtonPressed 0 at 100,240",
                            // The resting finger is handed in with the new one, before it.
                            "onButtonHeld 0", "onButtonReleased 0", "onMultiTouchPressed 0",
                            "onMultiTouchPressed 1"}));
  EXPECT_EQ(input().getTouchState(1), Vesk::TOUCH_PRESSED);
  // Only finger 1 moved, but both slots report a hold, since the resting finger is handed in too.
  // The distance grew from 100 to 101, too little for a zoom.
  EXPECT_EQ(frame(), Lines({"onMultiTouchHeld 0", "onMultiTouchHeld 1"}));
}

// Two fingers 100 points apart; every zoom is measured from that distance.
TEST_F(InputDriverTest, SpreadingBelowTheThresholdSendsNoZoomAndAboveItAZoomAtEveryHold) {
  script("0 down 0 100 240\n"
         "0 down 1 200 240\n"
         "1 move 0 98.5 240\n"   // 101.5 apart
         "1 move 1 201.5 240\n"  // 103
         "2 move 0 93.5 240\n"   // 108
         "2 move 1 206.5 240\n"  // 113
         "4 move 0 100 240\n"    // 106.5
         "4 move 1 204 240\n");  // 104
  frame();
  // The distances 101.5 and 103 are just 1.5 and 3 over the starting 100, so no zoom goes out. Two
  // moves in the frame make two events, and each one reports both slots.
  EXPECT_EQ(frame(), Lines({"onMultiTouchHeld 0", "onMultiTouchHeld 1", "onMultiTouchHeld 0", "onMultiTouchHeld 1"}));
  // Each touch of an event is handed in in turn: the resting finger's hold
  // comes before the moving finger's new point.
  EXPECT_EQ(frame(), Lines({"onMultiTouchHeld 0", "onZoom 8", "onMultiTouchHeld 1", "onZoom 8", "onMultiTouchHeld 0",
                            "onZoom 8", "onMultiTouchHeld 1", "onZoom 13"}));
  EXPECT_EQ(frame(), Lines());  // both rest
  // Finger 0 moves to 100 while finger 1 is still at 206.5, so 106.5 - 100 = 6.5 is sent until
  // finger 1 reaches 204. The distance is then 104, and a change of 4 sends nothing. The base is
  // still the first distance, not the 113 of frame 2.
  EXPECT_EQ(frame(), Lines({"onMultiTouchHeld 0", "onZoom 6.5", "onMultiTouchHeld 1", "onZoom 6.5",
                            "onMultiTouchHeld 0", "onZoom 6.5", "onMultiTouchHeld 1"}));
}

TEST_F(InputDriverTest, PinchingInZoomsBelowZero) {
  script("0 down 0 100 240\n0 down 1 200 240\n1 move 1 190 240\n");
  frame();
  // Slot 0 is handed in while finger 1 still counts as being at 200, so its hold gives no zoom.
  // Then finger 1 reaches 190 and the zoom is 90 - 100 = -10.
  EXPECT_EQ(frame(), Lines({"onMultiTouchHeld 0", "onMultiTouchHeld 1", "onZoom -10"}));
}

// The lift of the first finger presses again with slot 0's stale position:
// the lifted finger's last point, not the finger that stays.
TEST_F(InputDriverTest, LiftingOneOfTwoFingersPressesAgainWithSlotZerosStalePosition) {
  script("0 down 0 100 240\n"
         "0 down 1 200 240\n"
         "2 up 0 90 240\n"
         "4 up 1 200 240\n");
  frame();
  frame();
  // The lift ends the multi-touch for both slots and starts a single touch again. That press names
  // slot 0, although the finger that stays is in slot 1, whose own hold follows.
  EXPECT_EQ(frame(), Lines({"onMultiTouchReleased 0", "onMultiTouchReleased 1", "onButtonPressed 0 at 90,240",
                            "onButtonHeld 1"}));
  EXPECT_EQ(frame(), Lines());
  // The tick has freed slot 0, while the remaining finger stays in slot 1 and is not moved down.
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_FREE);
  // The final release therefore names slot 1.
  EXPECT_EQ(frame(), Lines({"onButtonReleased 1"}));
}

TEST_F(InputDriverTest, AReleasedSlotIsNotTakenUntilTheNextFrame) {
  // In frame 1 finger 0 lifts just before finger 1 lands, so a slot is released but not yet free
  // when the new touch looks for one.
  script("0 down 0 10 10\n"
         "1 up 0 10 10\n"
         "1 down 1 50 50\n"
         "2 up 1 50 50\n"
         "2 down 0 60 60\n");
  frame();
  // Finger 1 has to take slot 1, but the press event still names slot 0 and listeners read that
  // slot's old point, 10,10 instead of 50,50.
  EXPECT_EQ(frame(), Lines({"onButtonReleased 0", "onButtonPressed 0 at 10,10"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_RELEASED);
  EXPECT_EQ(input().getTouchState(1), Vesk::TOUCH_PRESSED);
  EXPECT_EQ(input().getControllerPosition(1), Vector3(50, 50, 0));
  // Slot 0 is free again: the new finger takes it while slot 1 is released.
  EXPECT_EQ(frame(), Lines({"onButtonReleased 1", "onButtonPressed 0 at 60,60"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_PRESSED);
  EXPECT_EQ(input().getTouchState(1), Vesk::TOUCH_RELEASED);
}

TEST_F(InputDriverTest, AThirdTouchIsNotTracked) {
  // A Touch lists its id, phase, x and y, with an optional tap count at the end. Both slots are
  // taken by ids 1 and 2 before id 3 is handed in.
  const Touch three[] = {{1, TouchPhase::Began, 10, 10}, {2, TouchPhase::Began, 20, 20}, {3, TouchPhase::Began, 30, 30}};
  input().handleTouches(three);
  log->take();
  const Touch moved[] = {{1, TouchPhase::Stationary, 10, 10}, {2, TouchPhase::Stationary, 20, 20},
                         {3, TouchPhase::Moved, 31, 31}};
  input().handleTouches(moved);
  // Only the tracked touches report a hold, and their distance has not changed, so no zoom
  // follows. The move of id 3 leaves no trace.
  EXPECT_EQ(log->take(), Lines({"onMultiTouchHeld 0", "onMultiTouchHeld 1"}));
  const Touch lifted[] = {{3, TouchPhase::Ended, 31, 31}};
  input().handleTouches(lifted);
  // The lift of an untracked touch must not end the multi-touch of the other two.
  EXPECT_EQ(log->take(), Lines());
  EXPECT_EQ(input().getControllerPosition(0), Vector3(10, 10, 0));
  EXPECT_EQ(input().getControllerPosition(1), Vector3(20, 20, 0));
}

TEST_F(InputDriverTest, TheTapCountOfTheLatestTouchIsKept) {
  const Touch taps[] = {{1, TouchPhase::Began, 10, 10, 2}, {2, TouchPhase::Began, 20, 20, 3}};
  input().handleTouches(taps);
  // Both touches arrive in one call, and the count of the second one replaces that of the first.
  EXPECT_EQ(input().getTapCount(), 3u);
}

TEST_F(InputDriverTest, ACancelFreesBothSlotsSilently) {
  script("0 down 0 10 10\n0 down 1 20 20\n");
  frame();
  // Unlike a lift, a cancel passes through no released state: the slots are free at once, without
  // a tick, and listeners hear of no release.
  input().cancelTouches();
  EXPECT_EQ(log->take(), Lines());
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_FREE);
  EXPECT_EQ(input().getTouchState(1), Vesk::TOUCH_FREE);
}

TEST_F(InputDriverTest, SlotsOtherThanZeroAndOneAreIgnoredOrReadAsEmpty) {
  // Gives slot 0 a known position first, so that a bad slot number ending up in slot 0 would show
  // in the checks after the loop.
  input().setControllerPosition(0, Vector3(3, 4, 0));
  // One below the valid range, one just above it and one far outside.
  for (const int32_t slot : {-1, 2, 1000}) {
    input().changeTouchState(Vesk::TOUCH_PRESSED, slot);
    input().setControllerPosition(slot, Vector3(9, 9, 9));
    EXPECT_EQ(input().getControllerPosition(slot), Vector3()) << slot;
    EXPECT_EQ(input().getControllerX(slot), 0) << slot;
    EXPECT_EQ(input().getVelocity(slot), Vector3()) << slot;
    EXPECT_EQ(input().getSpeed(slot), 0.0f) << slot;
    EXPECT_EQ(input().getTouchState(slot), Vesk::TOUCH_FREE) << slot;
  }
  EXPECT_EQ(log->take(), Lines());
  EXPECT_EQ(input().getControllerPosition(0), Vector3(3, 4, 0));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_FREE);
}

TEST_F(InputDriverTest, StatesOfATouchWithoutASlotAreDroppedButAPressTakesOne) {
  // setTouchState() takes a touch id, here 7, and finds the slot for it, while changeTouchState()
  // takes the slot number itself.
  input().setTouchState(Vesk::TOUCH_HELD, 7);
  input().setTouchState(Vesk::TOUCH_RELEASED, 7);
  EXPECT_EQ(log->take(), Lines());
  input().setTouchState(Vesk::TOUCH_PRESSED, 7);
  // Slot 0 was never given a position, so the press reads 0,0.
  EXPECT_EQ(log->take(), Lines({"onButtonPressed 0 at 0,0"}));
  EXPECT_EQ(input().getTouchState(0), Vesk::TOUCH_PRESSED);
}

TEST_F(InputDriverTest, SettingAPositionKeepsThePreviousOne) {
  script("0 down 0 100 100\n1 move 0 110 100\n");
  frame();
  frame();
  input().setControllerPosition(0, Vector3(150, 120, 0));
  // Setting a position directly changes only the current one. The previous one is still (100, 100)
  // from before the move, so the velocity is (150 - 100, 120 - 100) and not the step from (110,
  // 100).
  EXPECT_EQ(input().getVelocity(0), Vector3(50, 20, 0));
  EXPECT_EQ(input().getControllerX(0), 150);
}

// Positions in view points to logical points: u = x s / W, then
// (320 + 2 wa) u - wa and (480 + 2 ha) v - ha.
TEST_F(InputDriverTest, ViewPointsMapOntoTheLogicalScreen) {
  struct Case {
    t_ViewFit fit;
    Vector3 view;
    Vector3 logical;
  };
  // Each fit lists W, H, s, wa and ha. For {640, 1136, 2, 0, 44} the view point (160, 284) gives u
  // = 320 / 640 = 0.5 and v = 568 / 1136 = 0.5, so x = 320 * 0.5 = 160 and y = 568 * 0.5 - 44 =
  // 240. The cases use only u and v of 0, 0.25, 0.5 or 1, which floats hold exactly, so plain
  // equality works.
  const Case cases[] = {
      {{320, 480, 1, 0, 0}, {160, 240, 0}, {160, 240, 0}},
      {{640, 960, 2, 0, 0}, {80, 120, 0}, {80, 120, 0}},
      {{640, 1136, 2, 0, 44}, {160, 284, 0}, {160, 240, 0}},
      {{640, 1136, 2, 0, 44}, {0, 0, 0}, {0, -44, 0}},
      {{640, 1136, 2, 0, 44}, {320, 568, 0}, {320, 524, 0}},
      {{768, 1024, 2, 20, 0}, {192, 256, 0}, {160, 240, 0}},
      {{768, 1024, 2, 20, 0}, {0, 512, 0}, {-20, 480, 0}},
      {{768, 1024, 1, 20, 0}, {384, 512, 0}, {160, 240, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 logical = DriverInput::logicalFromView(c.view, c.fit);
    EXPECT_EQ(logical, c.logical) << c.fit.width << "x" << c.fit.height << " view " << c.view.x << "," << c.view.y;
    // The same table read backwards: the two mappings must undo each other.
    EXPECT_EQ(DriverInput::viewFromLogical(c.logical, c.fit), c.view) << c.fit.width << "x" << c.fit.height;
  }

  // Touches pass through the fit before they are stored. In the other tests no fit is set and the
  // points come back unchanged.
  input().setViewFit({640, 1136, 2, 0, 44});
  const Touch press[] = {{1, TouchPhase::Began, 160, 284}};
  input().handleTouches(press);
  EXPECT_EQ(input().getControllerPosition(0), Vector3(160, 240, 0));
}

TEST_F(InputDriverTest, ShakeStopsOnTheSixthQuietSample) {
  // A length of 2.0 is above the 1.5 that starts a shake.
  input().onAccelerometer(Vector3(0, 0, 2.0f));
  EXPECT_EQ(log->take(), Lines({"onShakeStart"}));
  // Samples of length 1.0 are quiet, being below 1.1. Five of them run the countdown down without
  // ending the shake.
  for (int quiet = 1; quiet <= 5; ++quiet) input().onAccelerometer(Vector3(0, 0, 1.0f));
  EXPECT_EQ(log->take(), Lines());
  EXPECT_TRUE(input().isShaking());
  input().onAccelerometer(Vector3(0, 0, 1.0f));
  EXPECT_EQ(log->take(), Lines({"onShakeStop"}));
  EXPECT_FALSE(input().isShaking());
}

TEST_F(InputDriverTest, ShakeGoesOnPastASampleThatIsNotQuiet) {
  input().onAccelerometer(Vector3(0, 0, 2.0f));
  for (int quiet = 1; quiet <= 5; ++quiet) input().onAccelerometer(Vector3(0, 0, 1.0f));
  input().onAccelerometer(Vector3(0, 0, 1.3f));  // the sixth: between 1.1 and 1.5
  EXPECT_EQ(log->take(), Lines({"onShakeStart"}));
  // One more quiet sample is enough: the 1.3 kept the shake going but did not restart the
  // countdown.
  input().onAccelerometer(Vector3(0, 0, 1.0f));
  EXPECT_EQ(log->take(), Lines({"onShakeStop"}));
}

TEST_F(InputDriverTest, AStrongSampleDuringAShakeRestartsTheCountdownOnly) {
  input().onAccelerometer(Vector3(0, 0, 2.0f));
  input().onAccelerometer(Vector3(0, 0, 1.0f));
  // Neither axis reaches 1.5 alone; it is the length, the square root of 1.44 + 1.44, that counts.
  // The quiet sample before it is forgotten, so it again takes six quiet ones to stop, and no
  // second start is sent.
  input().onAccelerometer(Vector3(1.2f, 0, 1.2f));  // 1.70 g
  for (int quiet = 1; quiet <= 5; ++quiet) input().onAccelerometer(Vector3(0, 0, 1.0f));
  EXPECT_EQ(log->take(), Lines({"onShakeStart"}));
  input().onAccelerometer(Vector3(0, 0, 1.0f));
  EXPECT_EQ(log->take(), Lines({"onShakeStop"}));
}

TEST_F(InputDriverTest, TheInputFilesShakeStartsAndStopsAShake) {
  script("3 shake\n");
  frame();
  frame();
  frame();
  // The single shake line hands over a whole burst of samples within frame 3, so the start and the
  // stop both fall into this frame.
  EXPECT_EQ(frame(), Lines({"onShakeStart", "onShakeStop"}));
  EXPECT_EQ(input().getGravity(), Vector3());  // the burst does not tilt
}

// Needs no fixture, since tiltBand() is static and works from the angle alone.
TEST(InputTiltBands, BoundsAreStrict) {
  struct Case {
    float degrees;
    TiltBand band;
  };
  // Upright is below 10, between 260 and 280, and above 350; upside down is between 80 and 100 and
  // between 170 and 190. A bound itself belongs to Between: 9.99 is Upright and 10 is not.
  const Case cases[] = {
      {0, TiltBand::Upright},          {9.99f, TiltBand::Upright},    {10, TiltBand::Between},
      {80, TiltBand::Between},         {80.01f, TiltBand::UpsideDown}, {90, TiltBand::UpsideDown},
      {99.99f, TiltBand::UpsideDown},  {100, TiltBand::Between},       {135, TiltBand::Between},
      {170, TiltBand::Between},        {170.01f, TiltBand::UpsideDown}, {180, TiltBand::UpsideDown},
      {189.99f, TiltBand::UpsideDown}, {190, TiltBand::Between},       {260, TiltBand::Between},
      {260.01f, TiltBand::Upright},    {270, TiltBand::Upright},       {279.99f, TiltBand::Upright},
      {280, TiltBand::Between},        {350, TiltBand::Between},       {350.01f, TiltBand::Upright},
      {359.99f, TiltBand::Upright},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverInput::tiltBand(c.degrees), c.band) << c.degrees;
}

class InputTiltTest : public InputDriverTest {
 protected:
  // A fresh driver (no gravity yet) hands one sample at the angle in the
  // screen's plane, from a screen flipped or not.
  void sampleAt(double degrees, bool flippedBefore) {
    // Starts from zero gravity again, so samples of earlier cases cannot pull the angle through
    // the low pass.
    DriverInput::initialise();
    DriverPlatform::getSingleton()->setScreenFlipped(flippedBefore);
    // Cleared after the flipped state is set, so that the records hold only what the sample
    // causes.
    host.clearRecords();
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    // With z at 0 the device does not count as lying flat, and a length of 1 starts no shake. For
    // example, 90 degrees gives (0, 1, 0).
    input().onAccelerometer(Vector3(static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)), 0));
  }
  bool flipped() const { return DriverPlatform::getSingleton()->isScreenFlipped(); }
};

TEST_F(InputTiltTest, TurningOverFlipsTheScreenOnceAndBackUnflipsIt) {
  input().onAccelerometer(Vector3(0, 1, 0));  // gravity to +y: 90 degrees
  EXPECT_TRUE(flipped());
  input().onAccelerometer(Vector3(0, 1, 0));
  // Two samples at the same angle turn the view just once. The ASSERT also guards the index on the
  // next line.
  ASSERT_EQ(host.rotations().size(), 1u);
  EXPECT_EQ(host.rotations()[0].degrees, 180.0f);
  EXPECT_FLOAT_EQ(input().getGravityAngle(), 270.0f);  // 90 turned with the screen

  input().onAccelerometer(Vector3(0, -1, 0));  // 270 degrees
  input().onAccelerometer(Vector3(0, -1, 0));
  EXPECT_FALSE(flipped());
  // Turning back adds one more rotation, to 0 degrees, however many samples repeat the angle.
  ASSERT_EQ(host.rotations().size(), 2u);
  EXPECT_EQ(host.rotations()[1].degrees, 0.0f);
  EXPECT_FLOAT_EQ(input().getGravityAngle(), 270.0f);
}

TEST_F(InputTiltTest, SamplesNearTheBandBoundsFlipOrUnflipOnlyInsideTheBands) {
  struct Case {
    double degrees;
    bool flippedBefore;
    bool flippedAfter;
  };
  // Between the bands the screen keeps the state it had: 100.5 leaves it unflipped and 10.5 leaves
  // it flipped. The angles near a bound stay half a degree away from it, because the trip through
  // sine, cosine and float is not exact.
  const Case cases[] = {
      {79.5, false, false},  {80.5, false, true},   {99.5, false, true},   {100.5, false, false},
      {169.5, false, false}, {170.5, false, true},  {180, false, true},    {189.5, false, true},
      {190.5, false, false}, {259.5, true, true},   {260.5, true, false},  {279.5, true, false},
      {280.5, true, true},   {349.5, true, true},   {350.5, true, false},  {0, true, false},
      {9.5, true, false},    {10.5, true, true},    {90, true, true},      {270, false, false},
  };
  for (const Case& c : cases) {
    sampleAt(c.degrees, c.flippedBefore);
    EXPECT_EQ(flipped(), c.flippedAfter) << c.degrees;
    // The view is turned only when the flipped state really changes, never to confirm it.
    EXPECT_EQ(host.rotations().size(), c.flippedBefore != c.flippedAfter ? 1u : 0u) << c.degrees;
  }
}

TEST_F(InputTiltTest, GravityIsLowPassedAndIgnoresSamplesOfADeviceLyingFlat) {
  // Both signs of z are tried, screen up and screen down. The 0.3 in x and y would show in the
  // gravity if either sample were taken in.
  input().onAccelerometer(Vector3(0.3f, 0.3f, -0.96f));  // flat: no gravity
  input().onAccelerometer(Vector3(0.3f, 0.3f, 0.95f));
  EXPECT_EQ(input().getGravity(), Vector3());
  EXPECT_EQ(input().getGravityAngle(), 0.0f);
  input().onAccelerometer(Vector3(1, 0, 0));
  input().onAccelerometer(Vector3(0, 1, 0.5f));
  // Each sample gives 0.6 * old + 0.4 * new, starting from zero. The first makes x 0.4; the second
  // makes x 0.6 * 0.4 = 0.24, y 0.4 * 1 = 0.4 and z 0.4 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(input().getGravity().x, 0.24f);
  EXPECT_FLOAT_EQ(input().getGravity().y, 0.4f);
  EXPECT_FLOAT_EQ(input().getGravity().z, 0.2f);
  EXPECT_NEAR(input().getGravityAngle(), std::atan2(0.4, 0.24) * 180.0 / 3.14159265358979323846, 1e-4);
  input().onAccelerometer(Vector3(0, -1, 0));  // below the x axis now
  // The filter now gives x = 0.6 * 0.24 = 0.144 and y = 0.24 - 0.4 = -0.16. atan2 returns about
  // -48 degrees, and adding 360 keeps the angle positive, at about 312.
  EXPECT_NEAR(input().getGravityAngle(), 360.0 + std::atan2(-0.16, 0.144) * 180.0 / 3.14159265358979323846, 1e-3);
}

TEST_F(InputTiltTest, TheShownKeyboardStopsTheFlipUnlessRotationWithItIsOn) {
  host.setKeyboardShown(true);
  input().onAccelerometer(Vector3(0, 1, 0));
  EXPECT_FALSE(flipped());
  input().setRotateWithKeyboard(true);
  // The same sample flips the screen now: the flip held back before is not lost, as each sample
  // decides anew.
  input().onAccelerometer(Vector3(0, 1, 0));
  EXPECT_TRUE(flipped());
  // The platform driver ducks the keyboard before it turns the view.
  EXPECT_EQ(host.calls(), std::vector<std::string>({"duckKeyboard", "rotateView"}));
}

}  // namespace
