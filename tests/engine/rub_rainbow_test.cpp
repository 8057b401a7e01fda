#include <gmock/gmock.h>

#include "game/rub_rainbow.h"
#include "services/time_manager.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class RubRainbowTest : public GameWorld {
 protected:
  // A rainbow with its sprite stand-in, its sound set to the test hum.
  ComponentRubRainbow* rainbow() {
    owner = entity("rainbow");
    sprite = &responder(*owner).hear({"onSetAlpha", "onCancelRainbow"});
    ComponentRubRainbow* made = add<ComponentRubRainbow>("RubRainbow", *owner);
    std::string path = "event:/game/hum";
    Vector3 at(1.0f, 2.0f, 0.0f);
    // The event carries the addresses of two locals, so the receiver must have taken their values
    // by the time this method returns.
    send(*owner, "onSetAudio", pointing(&path, &at));
    return made;
  }

  // Both pointers belong to the latest rainbow() call; they are replaced by the next one and must
  // not be used after destroy(owner).
  Vesk::Entity* owner = nullptr;
  Responder* sprite = nullptr;
};

// One rub lifts the velocity to 0.25; a frame of 1.6 s carries the friction
// to 0.4, whose alpha lies between the limits.
TEST_F(RubRainbowTest, TheFrictionSetsTheAlphaBetweenTheLimits) {
  struct Case {
    float low;
    float high;
    float alpha;
  };
  // The alpha is low + (high - low) * friction: with limits 0.2 and 0.8 and a friction of 0.4 that
  // is 0.2 + 0.6 * 0.4 = 0.44.
  const Case cases[] = {{0.0f, 1.0f, 0.4f}, {0.2f, 0.8f, 0.44f}};
  for (const Case& c : cases) {
    ComponentRubRainbow* rubbed = rainbow();
    send(*owner, "onSetAlphaLimits", numbers(c.low, c.high));
    send(*owner, "onRub");
    kit.clear();
    frame(1.6f);
    EXPECT_FLOAT_EQ(ask(*owner, "onGetFriction"), 0.4f);
    EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), c.alpha) << c.low;
    EXPECT_THAT(kitCalls("EventInstance::setParameterByName"),
                ElementsAre(testing::StartsWith("EventInstance::setParameterByName(event:/game/hum#")));
    // The friction moves by the velocity the frame began with, 0.25 * 1.6 = 0.4, and the velocity
    // then decays to -0.55.
    EXPECT_FLOAT_EQ(rubbed->getFrictionVelocity(), 0.25f - 0.5f * 1.6f);
    destroy(owner);
  }
}

TEST_F(RubRainbowTest, FourRubsInOneFrameStartOneSoundAndCapTheVelocity) {
  ComponentRubRainbow* rubbed = rainbow();
  // At 0.25 a rub, four would add up to 1.0; the cap holds the velocity at 0.5.
  for (int i = 0; i < 4; ++i) send(*owner, "onRub");
  EXPECT_EQ(rubbed->getFrictionVelocity(), 0.5f);
  EXPECT_THAT(kitCalls("EventDescription::createInstance"), testing::SizeIs(1));
  EXPECT_THAT(notices(), ElementsAre("notifyEntity rainbow onStartRainbowRub"));
  EXPECT_EQ(rubbed->getAudioPosition(), Vector3(1.0f, 2.0f, 0.0f));
}

// The friction drains to 0: the parameter and the lowest alpha go out
// before the cancel, which stops the sound and tells the scripts.
TEST_F(RubRainbowTest, DrainingToZeroSendsTheLowestAlphaThenCancels) {
  ComponentRubRainbow* rubbed = rainbow();
  send(*owner, "onSetAlphaLimits", numbers(0.2f, 0.8f));
  send(*owner, "onRub");
  // The first half second adds 0.25 * 0.5 = 0.125 and brings the velocity to 0, so the second adds
  // nothing and leaves -0.25.
  frames(2, 0.5f);  // friction 0.125, velocity -0.25
  sprite->take();
  // Reading the notices also empties them; without this the start notice of the rub would show up
  // among those expected below.
  notices();
  kit.clear();
  frame(1.0f);
  EXPECT_EQ(rubbed->getFriction(), 0.0f);
  EXPECT_THAT(sprite->take(), ElementsAre("onSetAlpha 0.2", "onCancelRainbow 0"));
  const std::vector<std::string> calls = kitCalls("EventInstance::");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[0], testing::EndsWith(", friction, 0, false)"));
  EXPECT_THAT(calls[1], testing::StartsWith("EventInstance::stop("));
  EXPECT_THAT(notices(), ElementsAre("notifyEntity rainbow onStopRainbowRub"));
  EXPECT_EQ(rubbed->getAudioInstance(), nullptr);
  // A velocity of 0 gives -0.5 after one second of decay, while -0.25 carried on would give -0.75,
  // so the cancel zeroes it first.
  EXPECT_FLOAT_EQ(rubbed->getFrictionVelocity(), -0.5f) << "the decay follows the cancel";
  frame(1.0f);
  EXPECT_TRUE(sprite->take().empty()) << "silent: the frame does nothing";
}

TEST_F(RubRainbowTest, AJumpWhileSilentStartsTheSoundHighUp) {
  ComponentRubRainbow* rubbed = rainbow();
  send(*owner, "onFrictionJump");
  EXPECT_NE(rubbed->getAudioInstance(), nullptr);
  EXPECT_EQ(rubbed->getFriction(), 0.6f);
  EXPECT_EQ(rubbed->getFrictionVelocity(), 0.2f);
  frame(0.5f);
  // The jump's 0.6 grows by 0.2 * 0.5 = 0.1, and without limits set the alpha equals the friction.
  EXPECT_FLOAT_EQ(sprite->lastNumber("onSetAlpha"), 0.7f);
}

TEST_F(RubRainbowTest, ATimeScaleOfZeroFreezesTheFriction) {
  ComponentRubRainbow* rubbed = rainbow();
  send(*owner, "onFrictionJump");
  Vesk::TimeManager::getSingleton()->setTimeScale(0.0f);
  frames(5);
  EXPECT_EQ(rubbed->getFriction(), 0.6f);
  EXPECT_EQ(rubbed->getFrictionVelocity(), 0.2f);
  EXPECT_NE(rubbed->getAudioInstance(), nullptr);
  // The time manager is a singleton, so the scale is put back before the test ends.
  Vesk::TimeManager::getSingleton()->setTimeScale(1.0f);
}

TEST_F(RubRainbowTest, CancellingWhileSilentDoesNothing) {
  rainbow();
  notices();
  kit.clear();
  send(*owner, "onCancelRainbow");
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(kitCalls("EventInstance::").empty());
}

}  // namespace
}  // namespace game_test
