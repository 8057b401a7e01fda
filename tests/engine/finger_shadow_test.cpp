/*
 * Presses and releases a finger in a game world and checks the alpha and scale events that
 * ComponentFingerShadow sends to its own entity. A press or release notes the running time and
 * frameAt() measures from it, so expected values are given in seconds since the last change. A
 * responder on the same entity collects the lines the tests compare.
 */
#include <gmock/gmock.h>

#include "game/finger_shadow.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using Vesk::Platform::TouchPhase;

class FingerShadowTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("shadow");
    look = &responder(*owner).hear({"onSetAlpha", "onSetScale"});
    add<ComponentFingerShadow>("FingerShadow", *owner);
  }

  // The alpha and scale lines of one frame, dt after the clock stands at
  // `after` seconds since the last press or release.
  std::vector<std::string> frameAt(double after) {
    // Waits only for the remainder, so after must not fall between two changes: 0.25 and then 0.5
    // waits 0.25 s each time.
    passTime(after - (runningTime() - changeTime));
    look->take();
    frame(0.0f);
    return look->take();
  }
  void press() {
    touch(TouchPhase::Began, 160.0f, 200.0f);
    changeTime = runningTime();
  }
  void release() {
    touch(TouchPhase::Ended, 160.0f, 200.0f);
    changeTime = runningTime();
  }

  Vesk::Entity* owner = nullptr;
  Responder* look = nullptr;
  float changeTime = 0.0f;
};

TEST_F(FingerShadowTest, GrowsInWhileHeldAndSwellsWhenHeldLong) {
  struct Case {
    double after;
    const char* alpha;
    const char* scale;
  };
  // Alpha climbs to 0.3 in half a second: at 0.25 s it is 0.3 * 0.25 / 0.5 = 0.15. The swell is no
  // straight line: 1.2 at 2.5 s, not 1.25.
  const Case cases[] = {
      {0.25, "onSetAlpha 0.15", "onSetScale 1,1,1"},   {0.5, "onSetAlpha 0.3", "onSetScale 1,1,1"},
      {2.0, "onSetAlpha 0.3", "onSetScale 1,1,1"},     {2.5, "onSetAlpha 0.3", "onSetScale 1.2,1.2,1.2"},
      {3.0, "onSetAlpha 0.3", "onSetScale 1.5,1.5,1.5"}, {10.0, "onSetAlpha 0.3", "onSetScale 1.5,1.5,1.5"},
  };
  press();
  for (const Case& c : cases) {
    EXPECT_THAT(frameAt(c.after), testing::ElementsAre(c.alpha, c.scale)) << c.after;
  }
}

// The 0.1 s press has only reached 0.3 * 0.1 / 0.5 = 0.06, yet 0.25 s after the release alpha is
// 0.15, half of the full 0.3.
TEST_F(FingerShadowTest, FadesFromFullAfterAReleaseEvenAfterAShortPress) {
  press();
  passTime(0.1);
  release();
  EXPECT_THAT(frameAt(0.25), testing::ElementsAre("onSetAlpha 0.15", "onSetScale 1,1,1"));
  EXPECT_THAT(frameAt(0.6), testing::ElementsAre("onSetAlpha 0", "onSetScale 1,1,1"));
}

TEST_F(FingerShadowTest, BeforeAnyTouchItCountsAsReleasedAtStartUp) {
  changeTime = 0.0f;
  passTime(1.0);
  frame(0.0f);
  EXPECT_THAT(look->take(), testing::ElementsAre("onSetAlpha 0", "onSetScale 1,1,1"));
}

// A frame over 500 ms re-bases the frame clock; the ramps run on the running
// time, so they still count it.
TEST_F(FingerShadowTest, AFrameOver500MsStillCountsTowardTheRamps) {
  press();
  look->take();
  // 0.3 s held gives 0.3 * 0.3 / 0.5 = 0.18; the 2.7 s frame then completes the 3 s of the full
  // swell.
  frame(0.3f);
  EXPECT_THAT(look->take(), testing::ElementsAre("onSetAlpha 0.18", "onSetScale 1,1,1"));
  frame(2.7f);
  EXPECT_THAT(look->take(), testing::ElementsAre("onSetAlpha 0.3", "onSetScale 1.5,1.5,1.5"));
  release();
  frame(0.6f);
  EXPECT_THAT(look->take(), testing::ElementsAre("onSetAlpha 0", "onSetScale 1,1,1"));
}

TEST_F(FingerShadowTest, SendsBothEveryFrameChangedOrNot) {
  frames(3);
  EXPECT_EQ(look->linesOf("onSetAlpha").size(), 3u);
  EXPECT_EQ(look->linesOf("onSetScale").size(), 3u);
}

}  // namespace
}  // namespace game_test
