#include <gmock/gmock.h>

#include "core/noise.h"
#include "game/vertical_bar_gate.h"
#include "services/time_manager.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class GateTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("gate", Vector3(5.0f, 10.0f, 2.0f));
    gate = add<ComponentVerticalBarGate>("VerticalBarGate", *owner);
  }

  // Frames of 1/60 s until the notice comes (at most limit); their count.
  int framesUntilNotice(int limit = 1000) {
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (!scriptCalls.empty()) return i;
    }
    return -1;
  }

  Vesk::Entity* owner = nullptr;
  ComponentVerticalBarGate* gate = nullptr;
};

TEST_F(GateTest, OpensOnceAtSpeedSixtyAndShowsTheLiftOneFrameLate) {
  send(*owner, "onSetGateLiftSpeed", numbers(60.0f));
  const int opened = framesUntilNotice();
  ASSERT_GT(opened, 0);
  EXPECT_THAT(notices(), ElementsAre("notifyEntity gate onGateOpened"));
  // One unit a frame: the first frame past 10 + 111 is the 112th.
  EXPECT_EQ(opened, 112);
  const float top = gate->getCurrent().y;
  EXPECT_GT(top, 121.0f);
  EXPECT_LE(top, 122.0f);
  EXPECT_EQ(gate->getLiftSpeed(), 0.0f);
  // The frame of the notice showed the height before its step.
  EXPECT_LT(owner->getPosition().y, top);
  EXPECT_NEAR(owner->getPosition().y, top - 1.0f, 1e-3f);
  frame();
  EXPECT_EQ(owner->getPosition().y, top);
  frames(30);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(ask(*owner, "onIsOpen"), 1.0f);
  EXPECT_EQ(ask(*owner, "onIsClosed"), 0.0f);
}

TEST_F(GateTest, ClosesAtTheBottomOnceAndAnswersClosed) {
  send(*owner, "onSetGateLiftHeight", numbers(2.0f));
  send(*owner, "onSetGateLiftSpeed", numbers(60.0f));
  ASSERT_GT(framesUntilNotice(), 0);
  notices();
  send(*owner, "onSetGateLiftSpeed", numbers(-60.0f));
  ASSERT_GT(framesUntilNotice(), 0);
  EXPECT_THAT(notices(), ElementsAre("notifyEntity gate onGateClosed"));
  EXPECT_LE(gate->getCurrent().y, 10.0f);
  EXPECT_EQ(ask(*owner, "onIsClosed"), 1.0f);
  EXPECT_EQ(ask(*owner, "onIsOpen"), 0.0f);
  frames(10);
  EXPECT_TRUE(notices().empty());
}

// A gate that stopped more than one lowering step above its open height is
// still above it after the first step down: it reports open again and stops.
TEST_F(GateTest, LoweringFromFarAboveTheTopReportsOpenAgainFirst) {
  send(*owner, "onSetGateLiftSpeed", numbers(600.0f));
  ASSERT_GT(framesUntilNotice(), 0);
  notices();
  const float top = gate->getCurrent().y;
  ASSERT_GT(top, 10.0f + 111.0f + 1.0f);
  send(*owner, "onSetGateLiftSpeed", numbers(-60.0f));
  frame();
  EXPECT_THAT(notices(), ElementsAre("notifyEntity gate onGateOpened"));
  EXPECT_EQ(gate->getLiftSpeed(), 0.0f);
  send(*owner, "onSetGateLiftSpeed", numbers(-60.0f));
  frame();
  EXPECT_LT(gate->getCurrent().y, top - 1.5f);
}

TEST_F(GateTest, WithoutShakeTheGateSitsOneNoiseStepLeft) {
  EXPECT_NEAR(Vesk::noise(0), -0.2818f, 1e-4f);
  frames(5);
  EXPECT_NEAR(owner->getPosition().x, 5.0f - 0.2818f, 1e-4f);
  EXPECT_EQ(owner->getPosition().y, 10.0f);
  EXPECT_EQ(owner->getPosition().z, 2.0f);
  EXPECT_EQ(gate->getCurrent(), Vector3(5.0f, 10.0f, 2.0f));
}

TEST_F(GateTest, ShakeStepsWithTheScaledClock) {
  send(*owner, "onSetGateShakeSpeed", numbers(10.0f));
  frame(0.05f);
  const float first = owner->getPosition().x;
  const float time = Vesk::TimeManager::getSingleton()->getTimeInSeconds();
  EXPECT_NEAR(first, 5.0f + Vesk::noise(static_cast<int>(time * 10.0f)), 1e-5f);
  frame(0.3f);
  EXPECT_NE(owner->getPosition().x, first);
}

TEST_F(GateTest, LiftProgressIsLimitedToZeroAndOne) {
  // Steps of one second: half way at 55.5 units, then past the top, then
  // below the rest.
  send(*owner, "onSetGateLiftSpeed", numbers(55.5f));
  frame(1.0f);
  EXPECT_FLOAT_EQ(ask(*owner, "onGetLiftProgress"), 0.5f);
  EXPECT_EQ(ask(*owner, "onIsOpen"), 0.0f);
  EXPECT_EQ(ask(*owner, "onIsClosed"), 0.0f);
  send(*owner, "onSetGateLiftSpeed", numbers(200.0f));
  frame(1.0f);
  EXPECT_EQ(ask(*owner, "onGetLiftProgress"), 1.0f);
  send(*owner, "onSetGateLiftSpeed", numbers(-400.0f));
  frame(1.0f);
  EXPECT_LT(gate->getCurrent().y, 10.0f);
  EXPECT_EQ(ask(*owner, "onGetLiftProgress"), 0.0f);
}

}  // namespace
}  // namespace game_test
