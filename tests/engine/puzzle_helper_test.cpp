#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "core/rect.h"
#include "drivers/input_driver.h"
#include "game/puzzle_helper.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class PuzzleHelperTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    camera({0.0f, 0.0f, 0.0f});  // onScreen then undoes the cursor's conversion
    owner = entity("helper");
    sprite = &responder(*owner).actAsSprite();
    helper = add<ComponentPuzzleHelper>("PuzzleHelper", *owner);
  }
  static bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

  Vesk::Entity* owner = nullptr;
  Responder* sprite = nullptr;
  ComponentPuzzleHelper* helper = nullptr;
};

TEST_F(PuzzleHelperTest, DirectionLabelsFollowTheTableAndStandingStillIsSouthWest) {
  struct Case {
    Vector3 velocity;
    const char* label;
  };
  const Case cases[] = {
      {{1, 1, 0}, "NW"}, {{1, 0, 0}, "NE"}, {{1, -1, 0}, "NE"}, {{0, 1, 0}, "SE"},
      {{-1, 1, 0}, "SE"}, {{0, 0, 0}, "SW"}, {{-1, -1, 0}, "SW"}, {{-1, 0, 0}, "SW"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ComponentPuzzleHelper::directionLabel(c.velocity), c.label);

  // The label goes to the script when it changes, the speed every frame.
  frames(2);
  EXPECT_THAT(notices(), ElementsAre("notifyEntity helper onDirectionChanged SW nil nil nil",
                                     "notifyEntity helper onSpeedChanged 0 nil nil nil",
                                     "notifyEntity helper onSpeedChanged 0 nil nil nil"));
}

TEST_F(PuzzleHelperTest, GoingToADestinationEndsExactlyOnIt) {
  Vector3 near(0.5f, 0.0f, 0.0f);
  send(*owner, "onGoToDestination", pointing(&near));
  frame();
  EXPECT_EQ(owner->getPosition(), near);
  EXPECT_FALSE(helper->isGoingToDestination());
  EXPECT_EQ(helper->getVelocity(), Vector3());
  EXPECT_THAT(notices(), ::testing::Contains("notifyEntity helper onReachedDestination"));

  // Speed 9 toward (10.5, 0): one step of a second to 9.5, the next passes it.
  Vector3 far(10.5f, 0.0f, 0.0f);
  send(*owner, "onGoToDestination", pointing(&far));
  frame(1.0f);  // no velocity yet; it is steered toward the goal
  EXPECT_EQ(helper->getVelocity(), Vector3(9.0f, 0.0f, 0.0f));
  frame(1.0f);
  EXPECT_EQ(owner->getPosition(), Vector3(9.5f, 0.0f, 0.0f));
  notices();
  frame(1.0f);
  EXPECT_EQ(owner->getPosition(), far);
  EXPECT_THAT(notices(), ::testing::Contains("notifyEntity helper onReachedDestination"));
}

// A goal on the creature itself, and equal fade or scale distances (the
// defaults), give defined values: no NaN reaches the owner.
TEST_F(PuzzleHelperTest, AGoalOnTheCreatureAndEqualDistancesStayFinite) {
  Vesk::Entity* near = entity("near", {0.0f, 0.0f, 0.0f});
  send(*owner, "onStartWander");  // goal (0, 0, 0), the creature on it, no box
  send(*owner, "onSetNearEntity", pointing(near));
  send(*owner, "onSetFadeNearAlphas", numbers(0.2f, 0.8f));
  Vector3 small(0.5f, 0.5f, 1.0f);
  Vector3 big(2.0f, 2.0f, 1.0f);
  send(*owner, "onSetScaleNearScales", pointing(&small, &big));
  frames(2);
  EXPECT_EQ(helper->getVelocity(), Vector3());
  EXPECT_EQ(owner->getPosition(), Vector3());
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 0.2", "onSetScale 0.5,0.5,1", "onSetAlpha 0.2",
                                          "onSetScale 0.5,0.5,1"));
  near->setPosition(Vector3(3.0f, 4.0f, 0.0f), false);
  frame();
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 0.8", "onSetScale 2,2,1"));

  EXPECT_FLOAT_EQ(ComponentPuzzleHelper::fraction(0.0f, 0.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(ComponentPuzzleHelper::fraction(1.0f, 0.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(ComponentPuzzleHelper::fraction(30.0f, 10.0f, 50.0f), 0.5f);
  EXPECT_FLOAT_EQ(ComponentPuzzleHelper::fraction(std::nanf(""), 10.0f, 50.0f), 0.0f);

  // Distances given far first: near 10, far 50; at 30 the alpha is halfway.
  send(*owner, "onSetFadeNearDistances", numbers(50.0f, 10.0f));
  EXPECT_FLOAT_EQ(helper->getFadeNearDistance(), 10.0f);
  EXPECT_FLOAT_EQ(helper->getFadeFarDistance(), 50.0f);
  near->setPosition(Vector3(30.0f, 0.0f, 0.0f), false);
  frame();
  EXPECT_NEAR(sprite->lastNumber("onSetAlpha"), 0.5f, 1e-6f);
}

// The finger pulls at 0.3 of the gap per second; only slots 0 and 1 are
// followed, and -1 is none. Following cancels a destination, and letting go
// keeps the speed.
TEST_F(PuzzleHelperTest, FollowingAFingerTakesOnlyItsSlots) {
  Vector3 goal(100.0f, 0.0f, 0.0f);
  send(*owner, "onGoToDestination", pointing(&goal));
  for (const float slot : {2.0f, -7.0f, -2.0f, 1e9f}) {
    const std::string log = printed([&] { send(*owner, "onFollowCursor", numbers(slot)); });
    EXPECT_NE(log.find("onFollowCursor with touch slot"), std::string::npos) << log;
    EXPECT_EQ(helper->getCursorSlot(), -1);
  }
  EXPECT_TRUE(helper->isGoingToDestination());
  Vesk::DriverInput::getSingleton()->getControllerPosition(1) = onScreen({10.0f, 20.0f, 0.0f});
  send(*owner, "onFollowCursor", numbers(1.0f));
  EXPECT_FALSE(helper->isGoingToDestination());
  frame();
  EXPECT_NEAR(helper->getVelocity().x, 3.0f, 1e-4f);
  EXPECT_NEAR(helper->getVelocity().y, 6.0f, 1e-4f);
  send(*owner, "onStopFollowCursor");
  EXPECT_NEAR(helper->getSpeed(), std::sqrt(45.0f), 1e-4f);
}

TEST_F(PuzzleHelperTest, FollowingSlotMinusOneStopsFollowingAndDropsTheDestination) {
  Vesk::DriverInput::getSingleton()->getControllerPosition(0) = onScreen({10.0f, 20.0f, 0.0f});
  send(*owner, "onFollowCursor", numbers(0.0f));
  Vector3 goal(100.0f, 0.0f, 0.0f);
  send(*owner, "onGoToDestination", pointing(&goal));
  const std::string log = printed([&] { send(*owner, "onFollowCursor", numbers(-1.0f)); });
  EXPECT_EQ(log.find("onFollowCursor with touch slot"), std::string::npos) << log;
  EXPECT_EQ(helper->getCursorSlot(), -1);
  EXPECT_FALSE(helper->isGoingToDestination());
  frame();
  EXPECT_EQ(helper->getVelocity(), Vector3());
}

TEST_F(PuzzleHelperTest, LockedAxesAndTheTopOfTheBoxHoldTheCreature) {
  Vesk::Rect box(-50.0f, 10.0f, 0.0f, 50.0f, -10.0f, 0.0f);
  send(*owner, "onSetConfines", pointing(&box));
  std::string letters = "xz";
  send(*owner, "onConstrainAxis", pointing(&letters));
  EXPECT_TRUE(helper->isLocked('x'));
  EXPECT_FALSE(helper->isLocked('y'));
  EXPECT_TRUE(helper->isLocked('z'));
  Vector3 above(30.0f, 40.0f, 5.0f);
  send(*owner, "onGoToDestination", pointing(&above));
  frames(10, 1.0f);
  EXPECT_EQ(owner->getPosition(), Vector3(0.0f, 10.0f, 0.0f));
}

}  // namespace
}  // namespace game_test
