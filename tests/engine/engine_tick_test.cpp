// The frame tick: the order of its calls and events, the scaled step, and the
// frames-per-second sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/event_words.h"
#include "engine/engine.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "camera_answers.h"
#include "engine_fixture.h"

namespace {

// The recorder writes these events into the same log as the driver calls, so one list shows how
// the two interleave.
const std::vector<std::string> kFrameEvents = {"onUpdate",        "onLateUpdate",        "onPreRender",
                                               "onRender",        "onRenderText",        "onOverlayRender",
                                               "onOverlayRenderText"};

class TickTest : public EngineTest {
 protected:
  TickTest() {
    // The clock is set before the start, so later steps are measured from 1000 ms.
    setClockMs(1000);
    start();
  }

  // Half a millisecond past the mark, so the platform's whole milliseconds
  // never land one below it.
  void setClockMs(double ms) { host.setNow((ms + 0.5) / 1000.0); }

  void tickAt(double ms) {
    // For example, 1016 becomes 1.0165 s, which cuts to 1016 whole milliseconds even if the
    // product comes out slightly low.
    setClockMs(ms);
    engine()->update();
  }

  // Unnamed: no script object is made for it.
  Vesk::Entity& makeEntity() { return *Vesk::EntityManager::getSingleton()->createEntity(nullptr); }

  // The calls of one tick.
  std::vector<std::string> tick() {
    // The log is shared with the start-up and earlier ticks, so it is emptied first. The clock is
    // not moved here; tests that need a time step use tickAt.
    log.calls.clear();
    engine()->update();
    return log.calls;
  }

  // Matches the whole text with its arguments: "audio.update" does not match "audio.update 0,0,0".
  static bool has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

TEST_F(TickTest, AFrameRunsItsPartsAndEventsInOrder) {
  EventRecorder events(log, kFrameEvents);
  log.calls.clear();
  engine()->update();
  // Without cameras both passes use zoom 1 and alpha 1, the world pass has rotation 90, and the
  // audio gets no position. Each pass flushes the 2D queue after its own events, so world drawing
  // is out before the overlay begins.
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

TEST_F(TickTest, TheTwoCamerasAreAskedTheirZoomBeforeTheirPasses) {
  EventRecorder events(log, kFrameEvents);
  Vesk::Entity& world = makeEntity();
  Vesk::Entity& hud = makeEntity();
  CameraAnswers worldAnswers(log, world, "world");
  CameraAnswers hudAnswers(log, hud, "hud");
  // Differs from the world camera's 2,2,1, so a mix-up of the two cameras would show in the calls.
  hudAnswers.zoom = Vesk::Vector3(0.5f, 0.25f, 1.0f);
  engine()->setActiveCamera(&world);
  engine()->setHudCamera(&hud);
  // Each camera is asked right before its own pass, the HUD camera only after the world queue is
  // flushed. Neither answers rotation or alpha here, which gives 0 for both, not the 90 and 1 used
  // when there is no camera.
  const std::vector<std::string> expected = {
      "input.update",
      "event onUpdate",
      "event onLateUpdate",
      "event onPreRender",
      "world onGetZoom",
      "graphics.beginFrame 2,2,1 rotation 0 alpha 0 at 0,0,0",
      "event onRender",
      "event onRenderText",
      "graphics2d.flushRenderQueue",
      "hud onGetZoom",
      "graphics2d.beginOverlay 0.5,0.25,1 alpha 0",
      "event onOverlayRender",
      "event onOverlayRenderText",
      "graphics2d.flushRenderQueue",
      "graphics.flush",
      "audio.update 0,0,0",
      "graphics2d.endOverlay",
      "graphics.endFrame",
  };
  world.setPosition(Vesk::Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(tick(), expected);
  // Both cameras answered their zoom, so both keep their seats after the frame.
  EXPECT_EQ(engine()->getActiveCamera(), &world);
  EXPECT_EQ(engine()->getHudCamera(), &hud);
}

TEST_F(TickTest, TheCameraRecordCarriesTheAnswersOfTheWorldCamera) {
  Vesk::Entity& world = makeEntity();
  CameraAnswers answers(log, world, "world");
  answers.answersRotation = true;
  answers.rotation = 90.0f;
  answers.answersAlpha = true;
  answers.alpha = 0.5f;
  engine()->setActiveCamera(&world);
  world.setPosition(Vesk::Vector3(10.0f, -20.0f, 3.0f));
  const std::vector<std::string> calls = tick();
  // The position goes to the graphics with zoom, rotation and alpha; the audio gets the position
  // alone.
  EXPECT_TRUE(has(calls, "graphics.beginFrame 2,2,1 rotation 90 alpha 0.5 at 10,-20,3 turned 90")) << joined(calls);
  EXPECT_TRUE(has(calls, "audio.update 10,-20,3")) << joined(calls);
}

TEST_F(TickTest, ACameraThatDoesNotAnswerIsDroppedForTheFrameAndAfter) {
  Vesk::Entity& world = makeEntity();
  Vesk::Entity& hud = makeEntity();
  CameraAnswers worldAnswers(log, world, "world");
  CameraAnswers hudAnswers(log, hud, "hud");
  // The zoom answer decides whether a camera counts. Without it the frame is drawn as if no camera
  // were set, and even the world camera's position is kept from the audio.
  worldAnswers.answersZoom = false;
  hudAnswers.answersZoom = false;
  engine()->setActiveCamera(&world);
  engine()->setHudCamera(&hud);
  world.setPosition(Vesk::Vector3(5.0f, 5.0f, 0.0f));
  std::vector<std::string> calls = tick();
  EXPECT_TRUE(has(calls, "graphics.beginFrame 1,1,1 rotation 90 alpha 1")) << joined(calls);
  EXPECT_TRUE(has(calls, "graphics2d.beginOverlay 1,1,1 alpha 1")) << joined(calls);
  EXPECT_TRUE(has(calls, "audio.update")) << joined(calls);
  EXPECT_EQ(engine()->getActiveCamera(), nullptr);
  EXPECT_EQ(engine()->getHudCamera(), nullptr);
  // The seats were emptied in the first tick, so the second one does not ask the camera again.
  calls = tick();
  EXPECT_FALSE(has(calls, "world onGetZoom"));
}

TEST_F(TickTest, ADestroyedCameraReadsNullAndIsNotAsked) {
  Vesk::Entity& world = makeEntity();
  CameraAnswers answers(log, world, "world");
  engine()->setActiveCamera(&world);
  // Destroyed outside any event while still set as the camera: the engine must read null from here
  // on, not a stale address.
  Vesk::EntityManager::getSingleton()->destroyEntity(&world);
  EXPECT_EQ(engine()->getActiveCamera(), nullptr);
  const std::vector<std::string> calls = tick();
  EXPECT_FALSE(has(calls, "world onGetZoom"));
  EXPECT_TRUE(has(calls, "graphics.beginFrame 1,1,1 rotation 90 alpha 1")) << joined(calls);
}

// A listener of a frame event that destroys an entity, here the camera:
// the entity goes at once but is freed only after the event, and the next
// pass sees no camera.
TEST_F(TickTest, AnEntityDestroyedDuringAFrameEventWaitsForTheEventToEnd) {
  Vesk::Entity& world = makeEntity();
  CameraAnswers answers(log, world, "world");
  engine()->setActiveCamera(&world);
  // Reads the pending count from inside the event, since by the end of the tick it is back to 0.
  struct Destroyer {
    Vesk::Entity* victim = nullptr;
    std::size_t pendingDuring = 0;
    Vesk::TConnection<Destroyer> connection;
    void onPreRender(void*) {
      Vesk::EntityManager::getSingleton()->destroyEntity(victim);
      pendingDuring = Vesk::EntityManager::getSingleton()->getPendingCount();
    }
  } destroyer;
  destroyer.victim = &world;
  // onPreRender is the last event before the world camera is asked for its zoom, so the camera
  // vanishes at the latest moment that still affects this frame.
  destroyer.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onPreRender"), &destroyer,
                               &Destroyer::onPreRender);
  const std::vector<std::string> calls = tick();
  EXPECT_EQ(destroyer.pendingDuring, 1u);
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->getPendingCount(), 0u);
  // The entity still waits to be freed while the event runs, yet it no longer counts as the camera
  // for the pass that follows.
  EXPECT_FALSE(has(calls, "world onGetZoom"));
}

TEST_F(TickTest, TheDebugReadoutIsDrawnWhenOnAndNotOnAScreenshot) {
  std::vector<std::string> calls = tick();
  EXPECT_FALSE(has(calls, "audio.getMemoryUsage"));
  engine()->toggleFpsDisplay();
  calls = tick();
  // The readout shows the audio memory, so this query marks its place in the frame: after the
  // overlay's queue is flushed and before the final graphics flush.
  const auto readout = std::find(calls.begin(), calls.end(), "audio.getMemoryUsage");
  ASSERT_NE(readout, calls.end()) << joined(calls);
  EXPECT_EQ(*(readout - 1), "graphics2d.flushRenderQueue");
  EXPECT_EQ(*(readout + 1), "graphics.flush");
  // The display stays switched on; the screenshot alone suppresses the readout.
  graphics.takingScreenshot = true;
  EXPECT_FALSE(has(tick(), "audio.getMemoryUsage"));
}

TEST_F(TickTest, TheFrameEventsCarryTheScaledStep) {
  EventRecorder events(log, kFrameEvents);
  Vesk::TimeManager::getSingleton()->setTimeScale(0.5f);
  tickAt(1016);
  // 16 ms after the start at half speed is 0.016 * 0.5 = 0.008 s. The step travels as the bits of
  // a float in data1, which wordToFloat turns back.
  EXPECT_EQ(Vesk::wordToFloat(events.lastData1("onUpdate")), 0.008f);
  EXPECT_EQ(Vesk::wordToFloat(events.lastData1("onPreRender")), 0.008f);
  // The zoom question clears the first word before the render events.
  EXPECT_EQ(events.lastData1("onRender"), 0u);
}

TEST_F(TickTest, FramesAreCountedPerSecondAndARebaseStartsANewSample) {
  double now = 1000;
  // Ten frames of 100 ms fill the first second, from 1000 to 2000 ms.
  for (int frame = 1; frame <= 10; ++frame) tickAt(now += 100);
  EXPECT_EQ(engine()->getFps(), 10);
  // The first ten of these close the second sample at 3000 ms, again with 10. The other three, up
  // to 3300 ms, are already counted towards the next one.
  for (int frame = 1; frame <= 13; ++frame) tickAt(now += 100);
  EXPECT_EQ(engine()->getFps(), 10);
  // A step over 500 ms re-bases the clock to 0.001 s: more than a second
  // back from the sample at 2 s.
  tickAt(now += 600);
  // The three frames left over plus this one make 4. The jump back closes the sample early,
  // although no full second has passed since 3000 ms.
  EXPECT_EQ(engine()->getFps(), 4);
}

}  // namespace
