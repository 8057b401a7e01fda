// The frame tick: the order of its calls and events, the scaled step, and the
// frames-per-second sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/event_words.h"
#include "engine/time_manager.h"
#include "engine_fixture.h"

namespace {

const std::vector<std::string> kFrameEvents = {"onUpdate",        "onLateUpdate",        "onPreRender",
                                               "onRender",        "onRenderText",        "onOverlayRender",
                                               "onOverlayRenderText"};

class TickTest : public EngineTest {
 protected:
  TickTest() {
    setClockMs(1000);
    start();
  }

  // Half a millisecond past the mark, so the platform's whole milliseconds
  // never land one below it.
  void setClockMs(double ms) { host.setNow((ms + 0.5) / 1000.0); }

  void tickAt(double ms) {
    setClockMs(ms);
    engine()->update();
  }
};

TEST_F(TickTest, AFrameRunsItsPartsAndEventsInOrder) {
  EventRecorder events(log, kFrameEvents);
  log.calls.clear();
  engine()->update();
  const std::vector<std::string> expected = {
      "input.update",
      "event onUpdate",
      "event onLateUpdate",
      "event onPreRender",
      "graphics.beginFrame 1,1,1 rotation 90 alpha 1",
      "event onRender",
      "event onRenderText",
      "graphics2d.flushRenderQueue",
      "graphics2d.beginOverlay 1,1,1 alpha 1",
      "event onOverlayRender",
      "event onOverlayRenderText",
      "graphics2d.flushRenderQueue",
      "graphics.flush",
      "audio.update",
      "graphics2d.endOverlay",
      "graphics.endFrame",
  };
  EXPECT_EQ(log.calls, expected);
}

TEST_F(TickTest, TheFrameEventsCarryTheScaledStep) {
  EventRecorder events(log, kFrameEvents);
  Vesk::TimeManager::getSingleton()->setTimeScale(0.5f);
  tickAt(1016);
  EXPECT_EQ(Vesk::wordToFloat(events.lastData1("onUpdate")), 0.008f);
  EXPECT_EQ(Vesk::wordToFloat(events.lastData1("onPreRender")), 0.008f);
  // The zoom question clears the first word before the render events.
  EXPECT_EQ(events.lastData1("onRender"), 0u);
}

TEST_F(TickTest, FramesAreCountedPerSecondAndARebaseStartsANewSample) {
  double now = 1000;
  for (int frame = 1; frame <= 10; ++frame) tickAt(now += 100);
  EXPECT_EQ(engine()->getFps(), 10);
  for (int frame = 1; frame <= 13; ++frame) tickAt(now += 100);
  EXPECT_EQ(engine()->getFps(), 10);
  // A step over 500 ms re-bases the clock to 0.001 s: more than a second
  // back from the sample at 2 s.
  tickAt(now += 600);
  EXPECT_EQ(engine()->getFps(), 4);
}

}  // namespace
