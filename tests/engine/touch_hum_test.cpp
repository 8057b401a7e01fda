/*
 * Checks the looping of touch position into the pan of a playing hum, and how hums start, stop and
 * outlive their component. Messages to the owner start and stop a hum, and the fixture's record of
 * audio calls shows what reached the instances. The component remembers the last touch even when
 * nothing plays, so a test touches first and starts the hum afterwards to get a known pan. SetUp
 * clears the record, so calls made while attaching are not counted.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "game/touch_hum.h"
#include "game_world_fixture.h"
#include "platform/audiokit/studio/event_instance.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Platform::TouchPhase;

class TouchHumTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("hummer");
    hum = add<ComponentTouchHum>("TouchHum", *owner);
    kit.clear();
  }
  void startHum(std::string path) { send(*owner, "onStartHum", pointing(&path)); }
  // The kit's calls on instances, without the driver's own bookkeeping.
  std::vector<std::string> humCalls() const {
    // Calls come out grouped by prefix, not in the order they were made. This suits a check that
    // nothing happened; a check of order needs one kitCalls() with a shared prefix.
    std::vector<std::string> calls;
    for (const char* prefix : {"EventInstance::start", "EventInstance::stop", "EventInstance::setParameterByName"}) {
      for (const std::string& call : kitCalls(prefix)) calls.push_back(call);
    }
    return calls;
  }

  Vesk::Entity* owner = nullptr;
  ComponentTouchHum* hum = nullptr;
};

TEST_F(TouchHumTest, PanFollowsTheHeightOfTheTouch) {
  struct Case {
    float y;
    float pan;
  };
  // The pan is 1 - y / 480, so y = 120 gives 1 - 0.25 = 0.75.
  const Case cases[] = {{0.0f, 1.0f}, {480.0f, 0.0f}, {240.0f, 0.5f}, {120.0f, 0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ComponentTouchHum::panAt(c.y), c.pan) << c.y;

  touch(TouchPhase::Began, 100.0f, 120.0f);
  startHum("event:/game/hum");
  ASSERT_NE(hum->getHumInstance(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::setParameterByName"),
              ElementsAre("EventInstance::setParameterByName(event:/game/hum#1, pan, 0.75, false)"));
  touch(TouchPhase::Moved, 100.0f, 360.0f);
  touch(TouchPhase::Ended, 100.0f, 360.0f);
  // Cleared after the touches, so the pan of 1 - 360 / 480 = 0.25 below comes from the frame
  // update alone.
  kit.clear();
  frame();
  // The last position stays after the finger lifts.
  EXPECT_THAT(kitCalls("EventInstance::setParameterByName"),
              ElementsAre("EventInstance::setParameterByName(event:/game/hum#1, pan, 0.25, false)"));
}

TEST_F(TouchHumTest, ANewHumReplacesThePlayingOneWhichFadesOut) {
  touch(TouchPhase::Began, 100.0f, 120.0f);
  startHum("event:/game/hum");
  FMOD::Studio::EventInstance* first = hum->getHumInstance();
  ASSERT_NE(first, nullptr);
  kit.clear();
  startHum("event:/game/hum_high");
  EXPECT_NE(hum->getHumInstance(), first);
  const std::vector<std::string> calls = kitCalls("EventInstance::");
  // Gives the index of a call, or calls.size() if it is absent. The assertions against the size
  // are therefore needed: a missing pan call would otherwise still compare as later than the
  // start.
  const auto at = [&](const std::string& text) {
    return std::find(calls.begin(), calls.end(), text) - calls.begin();
  };
  const auto stop = at("EventInstance::stop(event:/game/hum#1, 0)");
  const auto start = at("EventInstance::start(event:/game/hum_high#2)");
  ASSERT_LT(stop, static_cast<long>(calls.size()));
  ASSERT_LT(start, static_cast<long>(calls.size()));
  const auto pan = at("EventInstance::setParameterByName(event:/game/hum_high#2, pan, 0.75, false)");
  ASSERT_LT(pan, static_cast<long>(calls.size()));
  EXPECT_LT(stop, start);
  EXPECT_LT(start, pan);  // the new one starts with the current pan
}

TEST_F(TouchHumTest, StopFadesOutAndAnUnplayablePathLeavesNoHum) {
  startHum("event:/game/hum");
  kit.clear();
  send(*owner, "onStopHum");
  EXPECT_THAT(kitCalls("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/game/hum#1, 0)"));
  EXPECT_EQ(hum->getHumInstance(), nullptr);
  kit.clear();
  printed([&] { startHum("event:/game/missing"); });
  EXPECT_EQ(hum->getHumInstance(), nullptr);
  // With no hum held, neither a frame nor a second stop may reach an instance.
  frame();
  send(*owner, "onStopHum");
  EXPECT_TRUE(humCalls().empty());
  // A number where the path belongs plays nothing.
  send(*owner, "onStartHum", numbers(3.0f));
  EXPECT_EQ(hum->getHumInstance(), nullptr);
}

TEST_F(TouchHumTest, TheHumPlaysOnWhenTheComponentIsDestroyed) {
  startHum("event:/game/hum");
  // Fetched before the owner is destroyed, since hum cannot be used after that.
  FMOD::Studio::EventInstance* playing = hum->getHumInstance();
  ASSERT_NE(playing, nullptr);
  kit.clear();
  destroy(owner);
  EXPECT_TRUE(humCalls().empty());
  ASSERT_TRUE(playing->isValid());
  // Starts as stopped, so a state query that fills in nothing fails the test instead of passing
  // it.
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  playing->getPlaybackState(&state);
  EXPECT_NE(state, FMOD_STUDIO_PLAYBACK_STOPPED);
}

}  // namespace
}  // namespace game_test
