#include <gmock/gmock.h>

#include <limits>
#include <string>

#include "game/traveller_ghoul.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TravellerGhoulTest : public GameWorld {
 protected:
  std::vector<FMOD::Studio::NamedEvent> sounds() const override {
    return {FMOD::Studio::eventNamed("event:/Ghoul/ghoulAmbiance", 4000, true)};
  }
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("ghoul");
    walker = &responder(*owner).actAsNodeWalker().actAsSprite();
    // Has to be set before the component is added, because the ghoul reads it as its maximum speed
    // when attached; the speed ramps expected below count on 100.
    walker->travelSpeed = 100.0f;
    ghoul = add<ComponentTravellerGhoul>("TravellerGhoul", *owner);
    // Stands 150 from the owner, which with the distances below gives alpha (300 - 150) / (300 -
    // 100) = 0.75 and speed 100 * (150 - 50) / (250 - 50) = 50.
    ursula = entity("ursula", {150.0f, 0.0f, 0.0f});
  }
  void set(const char* event, float value) { send(*owner, event, numbers(value)); }
  void setDistances() {
    set("onSetOpaqueDistance", 100.0f);
    set("onSetTransparentDistance", 300.0f);
    set("onSetCloseTransparentDistance", 20.0f);
    set("onSetCloseOpaqueDistance", 60.0f);
    set("onSetMinSpeedDistance", 50.0f);
    set("onSetFullSpeedDistance", 250.0f);
    set("onSetMinSpeed", 10.0f);
  }
  void nameUrsula() {
    std::string name = "ursula";
    send(*owner, "onSetUrsulaName", pointing(&name));
  }
  // A camera that answers the shake questions, a named target and the ghoul
  // enabled.
  void startTravelling() {
    // Leaves the distances alone, so a test that expects sends must also call setDistances().
    responder(*camera({})).answer("onGetShakeSpeed", 3.0f).answer("onGetShakeRange", 4.0f);
    nameUrsula();
    send(*owner, "onGhoulEnable");
  }

  Vesk::Entity* owner = nullptr;
  Vesk::Entity* ursula = nullptr;
  Responder* walker = nullptr;
  ComponentTravellerGhoul* ghoul = nullptr;
};

TEST_F(TravellerGhoulTest, AlphaFadesInFarAndThinsToHalfVeryClose) {
  setDistances();
  struct Case {
    float distance;
    float alpha;
  };
  // On the far side 200 gives (300 - 200) / 200 = 0.5. On the near side 50 gives (50 - 20) / 40 =
  // 0.75, while 10 would fall below zero but stops at the floor of 0.5.
  const Case cases[] = {{200.0f, 0.5f}, {100.0f, 1.0f}, {40.0f, 0.5f}, {10.0f, 0.5f},
                        {300.0f, 0.0f}, {400.0f, 0.0f}, {60.0f, 1.0f},  {50.0f, 0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ghoul->getAlphaForDistance(c.distance), c.alpha) << c.distance;
}

TEST_F(TravellerGhoulTest, SpeedRampsWithDistanceAboveTheMinimumAndSlowsDown) {
  EXPECT_FLOAT_EQ(ghoul->getMaxGhoulSpeed(), 100.0f);  // the walker's speed at attach
  setDistances();
  EXPECT_FLOAT_EQ(ghoul->getSpeedForDistance(150.0f), 50.0f);
  EXPECT_FLOAT_EQ(ghoul->getSpeedForDistance(60.0f), 10.0f);  // 5 is below the minimum
  EXPECT_FLOAT_EQ(ghoul->getSpeedForDistance(400.0f), 100.0f);
  startTravelling();
  // A frame of length zero gets the first alpha and speed sent, so that take() can drop them,
  // without moving time on.
  frame(0.0f);
  walker->take();
  send(*owner, "onSlowDown");
  frame(1.0f);
  EXPECT_FLOAT_EQ(ghoul->getSlowDown(), 1.0f);
  // The slow-down counts seconds up to 2 and scales the speed from 1 down to 0.25, so after one
  // second the factor is 1 - 0.75 / 2 = 0.625.
  EXPECT_FLOAT_EQ(walker->lastNumber("onSetTravelSpeed"), 50.0f * 0.625f);
  frame(1.5f);  // full slow-down is reached and held
  EXPECT_FLOAT_EQ(walker->lastNumber("onSetTravelSpeed"), 12.5f);
  EXPECT_FLOAT_EQ(ghoul->getSpeedForDistance(150.0f), 12.5f);
  send(*owner, "onStopSlowDown");
  frame(1.0f);
  // Recovery runs the same count backwards: 2 - 1 = 1, and a second later 0, which restores the
  // full 50.
  EXPECT_FLOAT_EQ(ghoul->getSlowDown(), 1.0f);
  frame(1.0f);
  EXPECT_FLOAT_EQ(walker->lastNumber("onSetTravelSpeed"), 50.0f);
}

TEST_F(TravellerGhoulTest, SendsOnlyChangesAndTheMaxSpeedEventMovesTheFullSpeedDistance) {
  setDistances();
  startTravelling();
  frame();
  EXPECT_THAT(walker->take(), ElementsAre("onSetAlpha 0.75", "onSetTravelSpeed 50"));
  frame();
  EXPECT_THAT(walker->take(), IsEmpty());  // the same distance sends nothing again
  set("onSetMaxGhoulSpeed", 300.0f);
  EXPECT_FLOAT_EQ(ghoul->getFullSpeedDistance(), 300.0f);
  EXPECT_FLOAT_EQ(ghoul->getMaxGhoulSpeed(), 100.0f);
  frame();
  // With the full-speed distance now 300 the speed is 100 * (150 - 50) / (300 - 50) = 40; the
  // alpha is still 0.75 and is not sent.
  EXPECT_THAT(walker->take(), ElementsAre("onSetTravelSpeed 40"));
  send(*owner, "onGhoulAlphaDisable");
  ursula->setPosition(200.0f, 0.0f, 0.0f);
  frame();
  // At 200 the alpha would change to 0.5, but it is switched off; the speed is 100 * 150 / 250 =
  // 60.
  EXPECT_THAT(walker->take(), ElementsAre("onSetTravelSpeed 60"));
}

// The distances start infinite: nothing is sent until the scripts set them,
// and no value that is not a number ever reaches the walker or the sprite.
TEST_F(TravellerGhoulTest, UnsetDistancesSendNothing) {
  startTravelling();
  frames(3);
  EXPECT_THAT(walker->take(), IsEmpty());
  setDistances();
  frame();
  EXPECT_THAT(walker->take(), ElementsAre("onSetAlpha 0.75", "onSetTravelSpeed 50"));
}

TEST_F(TravellerGhoulTest, AnInfiniteMinimumSpeedAfterAFiniteOneIsSent) {
  setDistances();
  startTravelling();
  frame();
  EXPECT_THAT(walker->take(), ElementsAre("onSetAlpha 0.75", "onSetTravelSpeed 50"));
  set("onSetMinSpeed", std::numeric_limits<float>::infinity());
  frame();
  // The minimum wins over the ramp's 50 even when it is infinite, and a second infinity counts as
  // no change.
  EXPECT_THAT(walker->take(), ElementsAre("onSetTravelSpeed inf"));
  frame();
  EXPECT_THAT(walker->take(), IsEmpty());
  set("onSetMinSpeed", 10.0f);
  frame();
  EXPECT_THAT(walker->take(), ElementsAre("onSetTravelSpeed 50"));
}

TEST_F(TravellerGhoulTest, WaitsForACameraAndForItsTarget) {
  setDistances();
  nameUrsula();
  send(*owner, "onGhoulEnable");
  frames(2);
  EXPECT_THAT(walker->take(), IsEmpty());  // no camera yet
  responder(*camera({})).answer("onGetShakeSpeed", 3.0f);
  std::string nobody = "nobody";
  send(*owner, "onSetUrsulaName", pointing(&nobody));
  frame();
  EXPECT_THAT(walker->take(), IsEmpty());
  nameUrsula();
  frame();
  EXPECT_THAT(walker->take(), ElementsAre("onSetAlpha 0.75", "onSetTravelSpeed 50"));
  // A destroyed target is looked up again by its name.
  destroy(ursula);
  frame();
  EXPECT_THAT(walker->take(), IsEmpty());
  entity("ursula", {200.0f, 0.0f, 0.0f});
  frame();
  // The new target is 200 away: alpha 100 / 200 = 0.5 and speed 100 * 150 / 200 = 75.
  EXPECT_THAT(walker->take(), ElementsAre("onSetAlpha 0.5", "onSetTravelSpeed 75"));
}

TEST_F(TravellerGhoulTest, AmbiencePlaysAtTheGhoulWhileEnabled) {
  setDistances();
  startTravelling();
  send(*owner, "onGhoulEnable");  // once only
  ASSERT_NE(ghoul->getAmbience(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::start"), ElementsAre("EventInstance::start(event:/Ghoul/ghoulAmbiance#1)"));
  owner->setPosition(5.0f, 6.0f, 0.0f);
  kit.clear();
  frame();
  EXPECT_THAT(kitCalls("EventInstance::set3DAttributes"),
              ElementsAre("EventInstance::set3DAttributes(event:/Ghoul/ghoulAmbiance#1, (5 6 0) (0 0 0) "
                          "(0 1 0) (0 0 -1))"));
  kit.clear();
  send(*owner, "onGhoulDisable");
  // Stop mode 0 lets FMOD Studio play the event's fade-out, yet the component gives up its
  // instance at once.
  EXPECT_THAT(kitCalls("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/Ghoul/ghoulAmbiance#1, 0)"));
  EXPECT_EQ(ghoul->getAmbience(), nullptr);
  walker->take();
  frame();
  EXPECT_THAT(walker->take(), IsEmpty());
  send(*owner, "onGhoulEnable");
  EXPECT_NE(ghoul->getAmbience(), nullptr);
}

}  // namespace
}  // namespace game_test
