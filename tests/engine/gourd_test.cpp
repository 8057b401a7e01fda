#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "game/gourd.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using Vesk::Vector3;

constexpr float kQuarterTurn = 1.5707964f;

class GourdTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    base = entity("base", {10.0f, 20.0f, 0.0f});
    owner = entity("gourd");
    gourd = add<ComponentGourd>("Gourd", *owner);
    send(*owner, "onSetBase", pointing(base));
    send(*owner, "onStart", numbers(0.0f));
  }
  static void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }

  Vesk::Entity* base = nullptr;
  Vesk::Entity* owner = nullptr;
  ComponentGourd* gourd = nullptr;
};

TEST_F(GourdTest, SettingsComeFromTheAttributesAndAZeroSpeedScaleIsRefused) {
  struct Case {
    const char* xml;
    float speedScale;
    bool refused;
  };
  const Case cases[] = {
      {"<Gourd/>", 0.19f, false},
      {"<Gourd SpeedScale=\"0.5\"/>", 0.5f, false},
      {"<Gourd SpeedScale=\"fast\"/>", 0.19f, false},
      {"<Gourd SpeedScale=\"0\"/>", 0.19f, true},
      {"<Gourd SpeedScale=\"-0.0\"/>", 0.19f, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    Vesk::Entity* made = entity(("g" + std::to_string(n++)).c_str());
    ComponentGourd* loaded = nullptr;
    const std::string log = printed([&] { loaded = add<ComponentGourd>("Gourd", *made, c.xml); });
    EXPECT_FLOAT_EQ(loaded->getSpeedScale(), c.speedScale) << c.xml;
    EXPECT_FLOAT_EQ(loaded->getFloatTime(), kQuarterTurn / c.speedScale) << c.xml;
    EXPECT_EQ(log.find("SpeedScale") != std::string::npos, c.refused) << c.xml << log;
  }
}

// The first frame after the start sits on the centre; one quarter period on
// (a = pi) the gourd is at the far left of its 120-unit figure eight.
TEST_F(GourdTest, TheFigureEightIsCentredOnTheBase) {
  frame();
  expectNear(owner->getPosition(), {10.0f, 20.0f, 0.0f});
  send(*owner, "onResetGourdFloat");
  send(*owner, "onStart", numbers(kQuarterTurn / 0.19f));
  frame();
  expectNear(owner->getPosition(), {10.0f - 60.0f, 20.0f, 0.0f}, 1e-3f);
}

// Without a kick the centre sits on the base: small moves are followed at
// once; a jump is glided after, the glide starting from rest.
TEST_F(GourdTest, TheCentreTracksAMovingBaseAndGlidesAfterAJump) {
  frame();
  for (int i = 1; i <= 10; ++i) {
    base->setPosition(Vector3(10.0f + 0.1f * i, 20.0f, 0.0f), false);
    frame();
    EXPECT_EQ(gourd->getCentre(), base->getPosition()) << i;
  }
  base->setPosition(Vector3(111.0f, 20.0f, 0.0f), false);
  const Vector3 before = gourd->getCentre();
  frame();
  // The ramp's clock starts at this first glide step: no speed yet.
  EXPECT_EQ(gourd->getCentre(), before);
  frame();
  // One frame into the ramp: 12 * dt * (dt / 1 s).
  EXPECT_NEAR(gourd->getCentre().x - before.x, 12.0f / 60.0f / 60.0f, 1e-4f);
  frames(200);
  EXPECT_LT(gourd->getCentre().x - before.x, 100.0f);
  EXPECT_GT(gourd->getCentre().x - before.x, 30.0f);
}

// At 60 frames a second the kick of 50 falls by (1 - 1.3/60) a frame and is
// below 10 after 74 frames; from then on the centre glides back.
TEST_F(GourdTest, AScareRisesAndGlidesBackAfterSeventyFourFrames) {
  frame();
  send(*owner, "onGetScared");
  frames(73);
  EXPECT_GE(gourd->getVelocity().y, 10.0f);
  const float top = gourd->getCentre().y;
  EXPECT_GT(top, 20.0f);
  frame();
  EXPECT_LT(gourd->getVelocity().y, 10.0f);
  frames(60 * 30);
  EXPECT_NEAR(gourd->getCentre().y, 20.0f, 1e-3f);
  EXPECT_LT(gourd->getVelocity().y, 1e-3f);
}

TEST_F(GourdTest, StoppedOrBaselessGourdsStandStill) {
  frame();
  send(*owner, "onStop");
  const float clock = gourd->getFloatTime();
  owner->setPosition(Vector3(1.0f, 2.0f, 0.0f), false);
  frames(3);
  EXPECT_EQ(owner->getPosition(), Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(gourd->getFloatTime(), clock);
  send(*owner, "onStart", numbers(4.0f));
  EXPECT_FLOAT_EQ(gourd->getFloatTime(), clock + 4.0f);
  destroy(base);
  frames(3);
  EXPECT_EQ(owner->getPosition(), Vector3(1.0f, 2.0f, 0.0f));
}

}  // namespace
}  // namespace game_test
