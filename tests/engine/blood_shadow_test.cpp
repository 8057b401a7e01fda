/*
 * Checks how a blood shadow turns health into noise and alpha, wobbles the offset of its entity's
 * follow part, and repeats another entity's animations after a delay. The tests send signals to
 * entities and run frames, and a Responder standing in for the follow part records what the
 * component sends. Connecting to a mimicked entity takes a frame, so the tests run one before
 * animating it.
 */
#include <gmock/gmock.h>

#include "core/noise.h"
#include "game/blood_shadow.h"
#include "services/event_manager.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

// The owner and follow pointers stay null until shadow() has run, so tests that use them call it
// first.
class BloodShadowTest : public GameWorld {
 protected:
  ComponentBloodShadow* shadow(const std::string& xml = "") {
    owner = entity("shadow");
    follow = &responder(*owner).actAsFollow();
    follow->hear({"onSetAlpha", "onSetAnimation"});
    return add<ComponentBloodShadow>("BloodShadow", *owner, xml);
  }
  // Sends "onSetAnimation" as a sprite's user does: two texts.
  void animate(Vesk::Entity& target, std::string sprite, std::string animation) {
    // The event holds the addresses of these parameters, which are gone after the call. A delayed
    // replay therefore depends on the component having its own copy of the texts.
    send(target, "onSetAnimation", pointing(&sprite, &animation));
  }

  Vesk::Entity* owner = nullptr;
  Responder* follow = nullptr;
};

TEST_F(BloodShadowTest, TheHealthSetsTheNoiseAndTheAlpha) {
  struct Case {
    float health;
    float speed;
    float range;
    const char* alpha;
  };
  // Fractions count towards the row below: 1.9 gives the speed 0.8, the same as health 1 further
  // down.
  const Case cases[] = {
      {0.0f, 0.6f, 0.2f, "onSetAlpha 0.75"}, {1.9f, 0.8f, 1.6f, "onSetAlpha 0.5"},
      {2.0f, 0.5f, 0.8f, "onSetAlpha 0.3"},  {3.0f, 0.0f, 0.0f, "onSetAlpha 0"},
      {5.0f, 0.0f, 0.0f, "onSetAlpha 0"},    {-1.0f, 0.0f, 0.0f, "onSetAlpha 0"},
  };
  ComponentBloodShadow* blood = shadow();
  EXPECT_EQ(blood->getNoiseSpeed(), 1.0f);
  EXPECT_EQ(blood->getNoiseRange(), 1.0f);
  for (const Case& c : cases) {
    send(*owner, "onSetHealth", numbers(c.health));
    EXPECT_EQ(blood->getNoiseSpeed(), c.speed) << c.health;
    EXPECT_EQ(blood->getNoiseRange(), c.range) << c.health;
    EXPECT_THAT(follow->linesOf("onSetAlpha"), ElementsAre(c.alpha)) << c.health;
    // Clears the record, so that the next round sees exactly one alpha.
    follow->take();
  }
  // Above 5 keeps the speed and range of the row before.
  send(*owner, "onSetHealth", numbers(1.0f));
  // Health 1 goes first because its speed of 0.8 differs from the 0 of the last row, so a kept
  // value can be told from a reset one.
  send(*owner, "onSetHealth", numbers(6.0f));
  EXPECT_EQ(blood->getNoiseSpeed(), 0.8f);
  EXPECT_EQ(follow->lastNumber("onSetAlpha"), 0.0f);
}

TEST_F(BloodShadowTest, WobblesTheFollowOffsetKeepingItsDepth) {
  shadow();
  follow->followOffset = Vector3(0.0f, 0.0f, 4.0f);
  send(*owner, "onSetBloodSettings", numbers(2.0f, 0.5f, 10.0f));
  frame();
  // The settings are speed 2, range 0.5 and a time offset of 10. At a running time of 1 s, t is
  // 11: y samples the noise at 22 and x at 0.6 times that, 13.2, so the axes do not move in step.
  const float t = runningTime() + 10.0f;
  EXPECT_EQ(follow->followOffset,
            Vector3(Vesk::perlinNoise1D(t * 2.0f * 0.6f, 0.5f, 3), Vesk::perlinNoise1D(t * 2.0f, 0.5f, 3), 4.0f));
  // Health 3 holds the shadow at the noise of 0.
  send(*owner, "onSetHealth", numbers(3.0f));
  frames(3);
  const float still = Vesk::perlinNoise1D(0.0f, 0.0f, 3);
  EXPECT_EQ(follow->followOffset, Vector3(still, still, 4.0f));
}

TEST_F(BloodShadowTest, WithoutAFollowOffsetTheWobbleIdles) {
  Vesk::Entity* bare = entity("bare");
  // This responder listens but does not act as a follow part, so there is no offset to wobble and
  // nothing may be sent.
  Responder& heard = responder(*bare).hear({"onSetFollow"});
  add("BloodShadow", *bare);
  frames(2);
  EXPECT_TRUE(heard.lines().empty());
}

// Changes are replayed one a frame once the delay has passed.
TEST_F(BloodShadowTest, ReplaysTheMimickedAnimationsAfterTheDelay) {
  ComponentBloodShadow* blood =
      shadow("<BloodShadow><Mimic entity=\"ghoul\"><Delay>0.5</Delay></Mimic></BloodShadow>");
  ASSERT_NE(blood->getMimic(), nullptr);
  EXPECT_EQ(blood->getMimic()->delay, 0.5f);
  frame();
  Vesk::Entity* ghoul = entity("ghoul");
  frame();
  // The name is emptied once the entity is found, which ends the search. The frame before the
  // ghoul existed left the search open.
  EXPECT_TRUE(blood->getMimic()->entityName.empty());
  animate(*ghoul, "ghoul", "walk");
  animate(*ghoul, "", "run");
  frame(0.25f);
  EXPECT_TRUE(follow->linesOf("onSetAnimation").empty());
  // The waiting time is now 0.25 + 0.3 = 0.55 s, past the delay of 0.5. Both changes are due, but
  // the second waits for the next frame.
  frame(0.3f);
  EXPECT_THAT(follow->linesOf("onSetAnimation"), ElementsAre("onSetAnimation ghoul walk"));
  frame();
  EXPECT_THAT(follow->linesOf("onSetAnimation"), ElementsAre("onSetAnimation ghoul walk", "onSetAnimation  run"));
}

TEST_F(BloodShadowTest, ADelayOfZeroReplaysOnTheNextFrame) {
  shadow("<BloodShadow><Mimic entity=\"ghoul\"/></BloodShadow>");
  Vesk::Entity* ghoul = entity("ghoul");
  frame();
  animate(*ghoul, "ghoul", "walk");
  frame();
  EXPECT_THAT(follow->linesOf("onSetAnimation"), ElementsAre("onSetAnimation ghoul walk"));
}

// Once the mimicked entity dies its signal is dropped: a later entity of the
// name (perhaps at the same address) is not heard.
TEST_F(BloodShadowTest, AMimickedEntityThatDiesIsNoLongerHeard) {
  shadow("<BloodShadow><Mimic entity=\"ghoul\"/></BloodShadow>");
  Vesk::Entity* ghoul = entity("ghoul");
  // Kept as a plain key for the signal, since the entity itself is destroyed below.
  const void* address = ghoul;
  frame();
  destroy(ghoul);
  frame();
  // The signal stays with the address until the scene switch: fire it as a
  // later entity there would.
  std::string sprite = "ghoul";
  std::string walk = "walk";
  Vesk::Event record = pointing(&sprite, &walk);
  Vesk::EventManager::getSingleton()->emitObjectEvent(address, "onSetAnimation", &record);
  frame();
  // Whether a new entity lands at the old address is up to the allocator, so several are tried.
  for (int i = 0; i < 4; ++i) {
    Vesk::Entity* later = entity("ghoul");
    animate(*later, "ghoul", "walk");
    frame();
    destroy(later);
  }
  EXPECT_TRUE(follow->linesOf("onSetAnimation").empty());
}

}  // namespace
}  // namespace game_test
