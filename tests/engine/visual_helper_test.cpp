#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "components/follow_alpha.h"
#include "core/noise.h"
#include "game/visual_helper.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class VisualHelperTest : public GameWorld {
 protected:
  // An owner at (10, 20) with a sprite stand-in and a helper of that XML.
  ComponentVisualHelper* helper(const std::string& xml) {
    owner = entity("glow", Vector3(10.0f, 20.0f, 0.0f));
    sprite = &responder(*owner).actAsSprite();
    return add<ComponentVisualHelper>("VisualHelper", *owner, xml);
  }

  // Null until helper() runs, as is sprite, so a test has to call it before sending to *owner.
  Vesk::Entity* owner = nullptr;
  Responder* sprite = nullptr;
};

// Every later component sees the same random sequence: only a missing age
// takes a draw.
TEST_F(VisualHelperTest, OnlyAMissingAgeIsDrawnAtRandom) {
  struct Case {
    const char* name;
    const char* xml;
    int draws;
  };
  const Case cases[] = {
      {"aged", "<VisualHelper age=\"5\"/>", 0},
      {"emptyAge", "<VisualHelper age=\"\"/>", 0},
      {"ageless", "<VisualHelper/>", 1},
  };
  for (const Case& c : cases) {
    std::srand(11);
    // Finds the random number that follows the permitted draws, then reseeds and adds the helper:
    // if the next number is the same, the helper took as many draws as expected. The entity is
    // made after the reseed too, so it must not draw either.
    for (int i = 0; i < c.draws; ++i) std::rand();
    const int expected = std::rand();
    std::srand(11);
    add<ComponentVisualHelper>("VisualHelper", *entity(c.name), c.xml);
    EXPECT_EQ(std::rand(), expected) << c.xml;
  }
}

TEST_F(VisualHelperTest, LoadsOnlyTheFirstEffectWithItsValuesInOrder) {
  ComponentVisualHelper* both = helper(
      "<VisualHelper age=\"5\"><Pulse><MinAlpha>0.8</MinAlpha><MaxAlpha>0.2</MaxAlpha><Duration>2</Duration></Pulse>"
      "<Shake><Speed>3</Speed><Range>4</Range></Shake></VisualHelper>");
  EXPECT_EQ(both->getAge(), 5.0f);
  // Pulse stands first in the XML, yet Shake is the one taken, so the choice does not follow
  // document order.
  EXPECT_TRUE(both->isShaking());
  EXPECT_FALSE(both->isPulsing());
  EXPECT_EQ(both->getShakeSpeed(), 3.0f);
  EXPECT_EQ(both->getShakeRange(), 4.0f);
  EXPECT_FLOAT_EQ(both->getShakeRampDuration(), 0.1f);
  EXPECT_EQ(both->getBasePosition(), Vector3(10.0f, 20.0f, 0.0f));

  Vesk::Entity* other = entity("other");
  auto* pulse = add<ComponentVisualHelper>(
      "VisualHelper", *other,
      "<VisualHelper age=\"7\"><Pulse><MinAlpha>0.8</MinAlpha><MaxAlpha>0.2</MaxAlpha><Duration>2</Duration>"
      "<Disabled/></Pulse></VisualHelper>");
  // The Disabled element still loads the values but leaves the pulse idle until "onStartPulse".
  // The swapped alphas are stored in order, and the pulse clock starts at the helper's age.
  EXPECT_FALSE(pulse->isPulsing());
  EXPECT_FLOAT_EQ(pulse->getPulseMinAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(pulse->getPulseMaxAlpha(), 0.8f);
  EXPECT_EQ(pulse->getPulseDuration(), 2.0f);
  EXPECT_EQ(pulse->getPulseTime(), 7.0f);
  send(*other, "onStartPulse");
  EXPECT_TRUE(pulse->isPulsing());

  Vesk::Entity* third = entity("third");
  auto* flicker = add<ComponentVisualHelper>(
      "VisualHelper", *third,
      "<VisualHelper><BaseAlpha>0.5</BaseAlpha><Flicker><MinAlpha>0.9</MinAlpha><MaxAlpha>0.1</MaxAlpha>"
      "<Speed>6</Speed></Flicker></VisualHelper>");
  EXPECT_TRUE(flicker->isFlickering());
  EXPECT_FLOAT_EQ(flicker->getFlickerMinAlpha(), 0.1f);
  EXPECT_FLOAT_EQ(flicker->getFlickerMaxAlpha(), 0.9f);
  EXPECT_EQ(flicker->getFlickerSpeed(), 6.0f);
  EXPECT_EQ(flicker->getBaseAlpha(), 0.5f);
  EXPECT_EQ(ask(*third, "onGetBaseAlpha"), 0.5f);
  // Without an age attribute the age is a random draw, so just its range can be checked.
  EXPECT_GE(flicker->getAge(), 0.0f);
  EXPECT_LT(flicker->getAge(), 3600.0f);
}

// Period 2, alphas 0.2 and 0.8 in either order, base alpha 1: down over the
// first half, back up over the second.
TEST_F(VisualHelperTest, PulsesAsATriangleWave) {
  struct Case {
    float clock;
    float alpha;
  };
  const Case cases[] = {{0.0f, 0.8f}, {0.5f, 0.5f}, {1.0f, 0.2f}, {1.5f, 0.5f}, {2.0f, 0.8f}};
  helper("<VisualHelper/>");
  // Bounds passed larger first still pulse between 0.2 and 0.8. At clock 0.5 the alpha is 0.8 -
  // 0.6 * 0.5 = 0.5, and at 2.0 the period starts over at 0.8.
  send(*owner, "onDoPulse", numbers(0.8f, 0.2f, 2.0f));
  for (const Case& c : cases) {
    send(*owner, "onSetPulseAge", numbers(c.clock));
    frame(0.0f);
    EXPECT_NEAR(sprite->lastNumber("onSetAlpha"), c.alpha, 1e-6f) << c.clock;
  }
}

TEST_F(VisualHelperTest, ABaseAlphaOfZeroSendsZeroAtOnceAndHoldsThePulse) {
  ComponentVisualHelper* glow = helper("<VisualHelper age=\"0\"/>");
  send(*owner, "onDoPulse", numbers(0.2f, 0.8f, 2.0f));
  send(*owner, "onSetBaseAlpha", numbers(0.0f));
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 0"));
  frames(3);
  EXPECT_TRUE(sprite->take().empty());
  send(*owner, "onSetBaseAlpha", numbers(0.5f));
  EXPECT_TRUE(sprite->take().empty()) << "a non-zero base alpha sends nothing by itself";
  send(*owner, "onSetPulseAge", numbers(1.0f));
  frame(0.0f);
  // Clock 1 is half the period, the pulse's low point, and the base alpha scales it: 0.2 * 0.5 =
  // 0.1.
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 0.1"));
  EXPECT_EQ(glow->getBaseAlpha(), 0.5f);

  // A helper loaded with base alpha 0 sends 0 when attached.
  Vesk::Entity* dark = entity("dark");
  Responder& darkSprite = responder(*dark).actAsSprite();
  add("VisualHelper", *dark, "<VisualHelper><BaseAlpha>0</BaseAlpha></VisualHelper>");
  EXPECT_THAT(darkSprite.take(), ElementsAre("onSetAlpha 0"));
}

TEST_F(VisualHelperTest, ASecondFadeStartsFromTheAlphaShown) {
  helper("<VisualHelper/>");
  send(*owner, "onDoFade", numbers(0.0f, 2.0f));
  frame(1.0f);
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 0.5f);
  frames(2, 1.0f);
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 0.0f) << "a finished fade keeps sending its end";
  send(*owner, "onDoFade", numbers(1.0f, 2.0f));
  // Shows the start of the new fade before any time passes: 0, where the last one ended, so the
  // alpha does not jump.
  frame(0.0f);
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 0.0f);
  frame(2.0f);
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 1.0f);
}

// A first fade starts from the owner's answered alpha, or 1 unanswered.
TEST_F(VisualHelperTest, AFirstFadeStartsFromTheOwnersAlpha) {
  helper("<VisualHelper/>");
  // Set after attachment, so the start alpha has to be read when the fade begins: 0.6 is down to
  // 0.3 after one of its two seconds.
  sprite->alpha = 0.6f;
  send(*owner, "onDoFade", numbers(0.0f, 2.0f));
  frame(1.0f);
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 0.3f);
  Vesk::Entity* bare = entity("bare");
  Responder& heard = responder(*bare).hear({"onSetAlpha"});
  add("VisualHelper", *bare, "<VisualHelper/>");
  send(*bare, "onDoFade", numbers(0.0f, 2.0f));
  frame(0.0f);
  EXPECT_THAT(heard.take(), ElementsAre("onSetAlpha 1"));
}

TEST_F(VisualHelperTest, ZeroDurationsNeverSendNaN) {
  helper("<VisualHelper age=\"0\"/>");
  send(*owner, "onDoFade", numbers(0.25f, 0.0f));
  // No time over no duration would be 0 / 0; the fade goes straight to its end value instead.
  frame(0.0f);
  EXPECT_EQ(sprite->lastNumber("onSetAlpha"), 0.25f);
  send(*owner, "onDoPulse", numbers(0.2f, 0.8f, 0.0f));
  frames(2);
  // A period of zero gives no phase to divide by, and the pulse rests at its upper alpha.
  EXPECT_EQ(sprite->lastNumber("onSetAlpha"), 0.8f);
}

TEST_F(VisualHelperTest, ClampsTheAlphaAndSendsItToTheNamedEntityOnceFound) {
  ComponentVisualHelper* glow = helper("<VisualHelper entity=\"lamp\"/>");
  glow->applyAlpha(1.7f);
  glow->applyAlpha(-0.2f);
  // NaN compares false with both limits, so an ordinary clamp could let it through; here it comes
  // out as 0.
  glow->applyAlpha(std::nanf(""));
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 1", "onSetAlpha 0", "onSetAlpha 0"));
  Vesk::Entity* lamp = entity("lamp");
  Responder& lampSprite = responder(*lamp).hear({"onSetAlpha"});
  // The lamp is looked up during a frame. Until then the owner's sprite served as the target;
  // afterwards it gets nothing.
  frame();
  EXPECT_EQ(glow->getTarget(), lamp);
  glow->applyAlpha(0.5f);
  EXPECT_THAT(lampSprite.take(), ElementsAre("onSetAlpha 0.5"));
  EXPECT_TRUE(sprite->take().empty());
}

TEST_F(VisualHelperTest, ShakesAroundTheBasePositionAtFullStrengthWithoutRamp) {
  helper("<VisualHelper/>");
  send(*owner, "onDoShake", numbers(2.0f, 3.0f, 0.0f));
  const float dt = 0.5f;
  frame(dt);
  // The noise is sampled at 0.5 * 2 * 0.6 = 0.6 for x and at 0.9 for y, so the axes differ. The
  // helper was given no age, so these exact values need a shake clock that starts at zero with the
  // event, not at the random age.
  const Vector3 expected(10.0f + Vesk::perlinNoise1D(dt * 2.0f * 0.6f, 3.0f, 3),
                         20.0f + Vesk::perlinNoise1D(dt * 2.0f * 0.9f, 3.0f, 3), 0.0f);
  EXPECT_EQ(owner->getPosition(), expected);
  send(*owner, "onStopShake");
  // A stopped shake must no longer write the position, or the next frame would pull the owner back
  // to its base.
  owner->setPosition(Vector3(1.0f, 1.0f, 0.0f), false);
  frame(dt);
  EXPECT_EQ(owner->getPosition(), Vector3(1.0f, 1.0f, 0.0f));
}

// Offset mode moves the follow offset, keeping its z; without an answer to
// "onGetFollowOffset" the shake stays idle.
TEST_F(VisualHelperTest, ShakesTheFollowOffsetOnlyWhereOneAnswers) {
  helper("<VisualHelper/>");
  send(*owner, "onShouldShakeOffset", numbers(1.0f));
  send(*owner, "onDoShake", numbers(2.0f, 3.0f, 0.0f));
  frame(0.5f);
  // Where the offset is not answered, the shake does not fall back to moving the entity itself.
  EXPECT_EQ(owner->getPosition(), Vector3(10.0f, 20.0f, 0.0f));

  Vesk::Entity* follower = entity("follower", Vector3(5.0f, 5.0f, 0.0f));
  Responder& follow = responder(*follower).actAsFollow();
  follow.followOffset = Vector3(0.0f, 0.0f, 7.0f);
  add("VisualHelper", *follower, "<VisualHelper/>");
  send(*follower, "onShouldShakeOffset", numbers(1.0f));
  send(*follower, "onDoShake", numbers(2.0f, 3.0f, 0.0f));
  frame(0.5f);
  EXPECT_EQ(follow.followOffset, Vector3(Vesk::perlinNoise1D(0.6f, 3.0f, 3), Vesk::perlinNoise1D(0.9f, 3.0f, 3), 7.0f));
  EXPECT_EQ(follower->getPosition(), Vector3(5.0f, 5.0f, 0.0f));
}

// The engine's follow-alpha component reads the leader's helper and writes
// the member's directly.
TEST_F(VisualHelperTest, FollowAlphaReadsAndWritesTheBaseAlphaDirectly) {
  Vesk::Entity* leader = entity("leader");
  auto* leaderHelper = add<ComponentVisualHelper>("VisualHelper", *leader, "<VisualHelper><BaseAlpha>0.4</BaseAlpha></VisualHelper>");
  Vesk::Entity* member = entity("member");
  Responder& memberSprite = responder(*member).actAsSprite();
  auto* memberHelper = add<ComponentVisualHelper>("VisualHelper", *member, "<VisualHelper/>");
  add("FollowAlpha", *member, "<FollowAlpha entity=\"leader\" base=\"true\" followeeBase=\"true\"><Alpha a=\"0.5\"/></FollowAlpha>");
  frame();
  // The leader's 0.4 times the factor 0.5 from the XML.
  EXPECT_FLOAT_EQ(memberHelper->getBaseAlpha(), 0.2f);
  leaderHelper->setBaseAlpha(0.0f);
  memberSprite.take();
  frame();
  EXPECT_EQ(memberHelper->getBaseAlpha(), 0.0f);
  // Writing a zero base alpha through the setter sends it at once, as the event does.
  EXPECT_THAT(memberSprite.take(), ElementsAre("onSetAlpha 0"));
}

}  // namespace
}  // namespace game_test
