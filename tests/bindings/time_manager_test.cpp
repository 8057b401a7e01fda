// Vesk.TimeManager as scripts see it, and the time manager's call of
// "timer_update".
#include "services/time_manager.h"
#include "cutscene/script_fixture.h"

namespace {

using Vesk::TimeManager;

// Drives the engine's clock by hand: "now" is the platform time in milliseconds and "t" the
// script's handle on the time manager.
class TimeScriptTest : public EngineScriptTest {
 protected:
  TimeScriptTest() { EXPECT_EQ(run("t = Vesk.TimeManager:getSingleton()"), ""); }

  // Updates every 500 ms (the longest step that passes) up to the mark.
  void updateUntil(double ms) {
    while (now + 500 < ms) updateAt(now + 500);
    // The loop stops with at most 500 ms to go, so this step lands exactly on the mark.
    updateAt(ms);
  }
  void updateAt(double ms) {
    now = ms;
    // The platform time must be set before update(), which measures its step from it.
    setPlatformMs(ms);
    TimeManager::getSingleton()->update();
  }

  // Steps are measured from here: a first updateAt(1016) is a step of 16 ms.
  double now = 1000;
};

struct Case {
  const char* code;
  const char* expected;
};

TEST_F(TimeScriptTest, ScaledGettersOfTheRunningTime) {
  // Six steps of 500 ms, so 3 s have passed and the last frame took 500 ms.
  updateUntil(1000 + 3000);
  // The rows share one clock and build on each other. The scale is applied on reading, to time
  // already passed: at 0.5 the 3 s read as 1.5, and at 2 the 500 ms frame reads as 1000. The
  // absolute and running times ignore it.
  const Case cases[] = {
      {"t:getTimeScale()", "1"},
      {"(function() t:setTimeScale(0.5) return t:getTimeScale() end)()", "0.5"},
      {"t:getTimeInSeconds(), t:getAbsoluteTimeInSeconds(), t:getTimeInMilliseconds()", "1.5, 3, 1500"},
      {"t:getFrameTimeInSeconds(), t:getAbsoluteFrameTimeInSeconds(), t:getAbsoluteFrameTimeInMilliseconds()",
       "0.25, 0.5, 500"},
      {"t:getRunningTimeInSeconds()", "3"},
      {"(function() t:setTimeScale(2) return t:getFrameTimeInMilliseconds() end)()", "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(TimeScriptTest, FrameMillisecondsTruncate) {
  updateAt(1017);
  // 17 ms times 0.3 is 5.1, cut to 5.
  EXPECT_EQ(eval("(function() t:setTimeScale(0.3) return t:getFrameTimeInMilliseconds() end)()"), "5");
}

TEST_F(TimeScriptTest, ResetAndSkipReachTheClock) {
  updateAt(1400);
  EXPECT_EQ(run("t:reset()"), "");
  // The first update after a reset has a frame of 0 and an absolute time of about 0.001 s. The
  // running time is not reset: 1416 - 1000 = 416 ms.
  updateAt(1416);
  EXPECT_EQ(eval("t:getAbsoluteTimeInSeconds(), t:getAbsoluteFrameTimeInSeconds(), t:getRunningTimeInSeconds()"),
            "0.0010000000474975, 0, 0.41600000858307");
  EXPECT_EQ(run("t:skipSeconds(0.2)"), "");
  // The skipped 200 ms join the next step: 16 + 200 = 216.
  updateAt(1432);
  EXPECT_EQ(eval("t:getAbsoluteFrameTimeInMilliseconds()"), "216");
}

TEST_F(TimeScriptTest, ErrorsNameTheMember) {
  // A nil self and the class table passed as self fail with different messages.
  const Case cases[] = {
      {"t:setTimeScale('x')",
       "error: error in function 'setTimeScale'.\n     argument #2 is 'string'; 'number' expected.\n"},
      {"Vesk.TimeManager.getTimeInSeconds(nil)", "error: invalid 'self' in function 'getTimeInSeconds'"},
      {"Vesk.TimeManager.getRunningTimeInSeconds(Vesk.TimeManager)",
       "error: error in function 'getRunningTimeInSeconds'.\n     argument #1 is 'class Vesk::TimeManager'; 'const "
       "Vesk::TimeManager' expected.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(TimeScriptTest, UpdateCallsTimerUpdateWithTheUnscaledStep) {
  ASSERT_EQ(run("steps = {} function timer_update(dt) steps[#steps + 1] = dt end t:setTimeScale(0.5)"), "");
  updateAt(1016);
  updateAt(1032);
  updateAt(1600);  // over 500 ms: re-based, step 0
  // The halved time scale leaves the steps at 0.016, printed with the rounding of a float. The
  // step of 568 ms still calls the script, with 0.
  EXPECT_EQ(eval("#steps, steps[1], steps[2], steps[3]"), "3, 0.016000000759959, 0.016000000759959, 0");
}

}  // namespace
