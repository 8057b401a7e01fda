#include <gmock/gmock.h>

#include <tinyxml.h>

#include <cmath>
#include <set>
#include <string>

#include "core/rect.h"
#include "drivers/input_driver.h"
#include "game/puzzle_helper.h"
#include "game_world_fixture.h"
#include "source_folder.h"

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

// A box a script sets that cannot be used is told as it is set, naming the
// entity and the box; a box of zeros (no box) and a valid one stay quiet.
TEST_F(PuzzleHelperTest, ABoxAScriptSetsThatCannotBeUsedIsTold) {
  struct Case {
    Vesk::Rect box;
    const char* warning;
  };
  const Case cases[] = {
      {{190.0f, 170.0f, 0.0f, 300.0f, 230.0f, 0.0f},
       "Warning: PuzzleHelper of \"helper\" cannot use the box (190, 170) to (300, 230) from onSetConfines: its "
       "top is not above its bottom (y grows upward: the first corner is the one with the greater y)\n"},
      {{190.0f, 230.0f, 0.0f, 190.0f, 170.0f, 0.0f},
       "Warning: PuzzleHelper of \"helper\" cannot use the box (190, 230) to (190, 170) from onSetConfines: its "
       "left is not left of its right\n"},
      {{190.0f, 230.0f, 0.0f, 300.0f, 170.0f, 0.0f}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Vesk::Rect box = c.box;
    EXPECT_EQ(printed([&] { send(*owner, "onSetConfines", pointing(&box)); }), c.warning);
    EXPECT_EQ(helper->getConfines(), c.box);
  }
}

// A box from the entity file alone leaves the first wander goal at the
// origin; the box caps the creature from the first frame all the same.
TEST_F(PuzzleHelperTest, ABoxFromTheFileLeavesTheFirstWanderGoalAtTheOrigin) {
  Vesk::Entity* creature = entity("creature", {250.0f, 300.0f, 0.0f});
  auto* wandering = add<ComponentPuzzleHelper>(
      "PuzzleHelper", *creature, "<PuzzleHelper><Rect><Vector x='200' y='230'/><Vector x='300' y='170'/></Rect></PuzzleHelper>");
  EXPECT_EQ(wandering->getDestination(), Vector3());
  frame();
  EXPECT_EQ(creature->getPosition().y, 230.0f);
}

// The demo's wisp, as the grove's entity file and script set it up: it
// wanders inside its box (x 190 to 300, y 170 to 230 on the screen, at its
// depth 3), drawing goal after goal there, and never leaves it.
TEST_F(PuzzleHelperTest, TheDemoWispWandersItsBox) {
  TiXmlDocument grove;
  grove.Parse(readDemoBundleFile("scenes/grove/entities/grove.xml").c_str());
  ASSERT_FALSE(grove.Error()) << grove.ErrorDesc();
  const TiXmlElement* element = grove.FirstChildElement("HudElement");
  while (element != nullptr && std::string(element->Attribute("name")) != "wisp") {
    element = element->NextSiblingElement("HudElement");
  }
  ASSERT_NE(element, nullptr);
  TiXmlPrinter text;
  element->Accept(&text);
  Vesk::Entity* wisp = load(text.CStr());
  ASSERT_NE(wisp, nullptr);
  const auto* steering = componentOf<ComponentPuzzleHelper>(*wisp);
  ASSERT_NE(steering, nullptr);
  // As grove.lua starts it.
  send(*wisp, "onSetSpeed", numbers(40.0f));
  Vector3 start = wisp->getPosition();
  send(*wisp, "onGoToDestination", pointing(&start));
  send(*wisp, "onStartWander");
  std::set<std::pair<float, float>> goals;
  for (int i = 0; i < 30 * 60; ++i) {
    frame();
    const Vector3 at = wisp->getPosition();
    ASSERT_TRUE(at.x >= 190.0f && at.x <= 300.0f && at.y >= 170.0f && at.y <= 230.0f && at.z == 3.0f)
        << "frame " << i << ": " << describe(at);
    goals.insert({steering->getDestination().x, steering->getDestination().y});
  }
  EXPECT_GE(goals.size(), 10u);
}

}  // namespace
}  // namespace game_test
