#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "drivers/input_driver.h"
#include "game/pinch_point.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class PinchPointTest : public GameWorld {
 protected:
  // A world camera, so that onScreen undoes the cursor's conversion.
  void SetUp() override {
    GameWorld::SetUp();
    camera({0.0f, 0.0f, 0.0f});
  }
  // A pinch point with points A (0, 0) and B (100, 0).
  ComponentPinchPoint* point(const char* name, const Vector3& at, const std::string& xml = "<PinchPoint/>") {
    Vesk::Entity* made = entity(name, at);
    auto* pinch = add<ComponentPinchPoint>("PinchPoint", *made, xml);
    Vector3 a(0.0f, 0.0f, 0.0f);
    Vector3 b(100.0f, 0.0f, 0.0f);
    send(*made, "onSetPinchPoints", pointing(&a, &b));
    return pinch;
  }
  // Puts the touch slot on the world point.
  static void finger(int slot, const Vector3& world) {
    Vesk::DriverInput::getSingleton()->getControllerPosition(slot) = onScreen(world);
  }
  void pair(Vesk::Entity& a, Vesk::Entity& b) {
    send(a, "onSetOtherPinchPoint", pointing(&b));
    send(b, "onSetOtherPinchPoint", pointing(&a));
  }
};

TEST_F(PinchPointTest, AxisSettingsLockOneCoordinateAndResetAlongAnother) {
  struct Case {
    const char* xml;
    char locked;
    char reset;
    bool pinchOut;
  };
  const Case cases[] = {
      {"<PinchPoint><Axis>x</Axis></PinchPoint>", 'x', 'y', false},
      {"<PinchPoint><Axis>yes</Axis><PinchOut/></PinchPoint>", 'y', 'x', true},
      {"<PinchPoint><Axis>z</Axis></PinchPoint>", 'z', 'z', false},
      {"<PinchPoint><Axis>q</Axis></PinchPoint>", 'q', 0, false},
      {"<PinchPoint><Axis/></PinchPoint>", 0, 0, false},
      {"<PinchPoint/>", 0, 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "p" + std::to_string(n++);
    auto* pinch = add<ComponentPinchPoint>("PinchPoint", *entity(name.c_str()), c.xml);
    EXPECT_EQ(pinch->getLockedAxis(), c.locked) << c.xml;
    EXPECT_EQ(pinch->getResetAxis(), c.reset) << c.xml;
    EXPECT_EQ(pinch->isPinchOut(), c.pinchOut) << c.xml;
  }
}

// A finger at (40, 30) with no offset, y locked on A's: the point goes to
// (40, 0), 60 from B; its partner, whose finger is 80 from B, mirrors it
// through B to (160, 0). With "PinchOut" the roles swap.
TEST_F(PinchPointTest, TheFartherPointMirrorsTheOtherThroughB) {
  for (const bool out : {false, true}) {
    const std::string xml = out ? "<PinchPoint><Axis>y</Axis><PinchOut/></PinchPoint>"
                                : "<PinchPoint><Axis>y</Axis></PinchPoint>";
    const std::string left = out ? "leftOut" : "left";
    const std::string right = out ? "rightOut" : "right";
    ComponentPinchPoint* first = point(left.c_str(), {40.0f, 30.0f, 0.0f}, xml);
    ComponentPinchPoint* second = point(right.c_str(), {20.0f, 50.0f, 0.0f}, xml);
    pair(*first->getEntity(), *second->getEntity());
    finger(0, {40.0f, 30.0f, 0.0f});
    finger(1, {20.0f, 50.0f, 0.0f});
    send(*first->getEntity(), "onStartPinch", numbers(0.0f));
    send(*second->getEntity(), "onStartPinch", numbers(1.0f));
    EXPECT_FLOAT_EQ(first->getFingerDistance(), 60.0f);
    EXPECT_FLOAT_EQ(second->getFingerDistance(), 80.0f);
    frames(2);  // the first frame mirrors where the partner stood before it moved
    if (!out) {
      EXPECT_EQ(first->getEntity()->getPosition(), Vector3(40.0f, 0.0f, 0.0f));
      EXPECT_EQ(second->getEntity()->getPosition(), Vector3(160.0f, 0.0f, 0.0f));
    } else {
      // The second follows its finger to (20, 0); the first mirrors it.
      EXPECT_EQ(second->getEntity()->getPosition(), Vector3(20.0f, 0.0f, 0.0f));
      EXPECT_EQ(first->getEntity()->getPosition(), Vector3(180.0f, 0.0f, 0.0f));
    }
    send(*first->getEntity(), "onStopPinch");
    send(*second->getEntity(), "onStopPinch");
  }
}

TEST_F(PinchPointTest, AResetSlidesBackToAAndStopsExactlyOnIt) {
  ComponentPinchPoint* pinch = point("slider", {0.0f, 12.0f, 0.0f}, "<PinchPoint><Axis>x</Axis></PinchPoint>");
  Vector3 a(0.0f, 10.0f, 0.0f);
  Vector3 b(100.0f, 0.0f, 0.0f);
  send(*pinch->getEntity(), "onSetPinchPoints", pointing(&a, &b));
  send(*pinch->getEntity(), "onResetPinch");
  EXPECT_TRUE(pinch->isResetting());
  frame(0.5f);  // 12 - 0.5 * 5 passes 10
  EXPECT_EQ(pinch->getEntity()->getPosition(), Vector3(0.0f, 10.0f, 0.0f));
  EXPECT_FALSE(pinch->isResetting());
  EXPECT_THAT(notices(), ElementsAre("notifyEntity slider onPinchResetted"));

  // A slower reset takes steps of speed times step.
  send(*pinch->getEntity(), "onSetPinchReset", numbers(1.0f));
  pinch->getEntity()->setPosition(Vector3(0.0f, 8.0f, 0.0f), false);
  send(*pinch->getEntity(), "onResetPinch");
  frame(0.5f);
  EXPECT_FLOAT_EQ(pinch->getEntity()->getPosition().y, 8.5f);
  EXPECT_TRUE(notices().empty());

  // Without an axis the reset ends in the same frame.
  ComponentPinchPoint* free = point("free", {5.0f, 5.0f, 0.0f});
  send(*free->getEntity(), "onResetPinch");
  frame();
  EXPECT_FALSE(free->isResetting());
  EXPECT_EQ(free->getEntity()->getPosition(), Vector3(5.0f, 5.0f, 0.0f));
  EXPECT_THAT(notices(), ::testing::Contains("notifyEntity free onPinchResetted"));
}

// Only slots 0 and 1 pinch; a point that is not pinched has no slot, no
// finger distance, and stays where it is.
TEST_F(PinchPointTest, TouchSlotsOutsideTheDriversAreRefused) {
  ComponentPinchPoint* pinch = point("pinched", {40.0f, 30.0f, 0.0f});
  finger(0, {70.0f, 30.0f, 0.0f});
  for (const float slot : {-1.0f, 2.0f, 1e9f}) {
    const std::string log = printed([&] { send(*pinch->getEntity(), "onStartPinch", numbers(slot)); });
    EXPECT_NE(log.find("onStartPinch with touch slot"), std::string::npos) << slot << log;
    EXPECT_EQ(pinch->getPinchTouch(), -1) << slot;
  }
  EXPECT_TRUE(std::isinf(pinch->getFingerDistance()));
  frame();
  EXPECT_EQ(pinch->getEntity()->getPosition(), Vector3(40.0f, 30.0f, 0.0f));
  send(*pinch->getEntity(), "onStartPinch", numbers(0.0f));
  EXPECT_EQ(pinch->getPinchTouch(), 0);
  // Its grab offset keeps it where it was against the finger.
  finger(0, {80.0f, 30.0f, 0.0f});
  frame();
  EXPECT_EQ(pinch->getEntity()->getPosition(), Vector3(50.0f, 30.0f, 0.0f));
}

// The lost notice repeats while the finger stays out of range; a partner that
// is destroyed leaves the point following its own finger.
TEST_F(PinchPointTest, AStrayFingerIsReportedAndADeadPartnerIsLetGo) {
  ComponentPinchPoint* first = point("first", {40.0f, 0.0f, 0.0f});
  ComponentPinchPoint* second = point("second", {130.0f, 0.0f, 0.0f});
  pair(*first->getEntity(), *second->getEntity());
  finger(0, {40.0f, 0.0f, 0.0f});
  finger(1, {130.0f, 0.0f, 0.0f});
  send(*first->getEntity(), "onStartPinch", numbers(0.0f));
  send(*second->getEntity(), "onStartPinch", numbers(1.0f));
  send(*first->getEntity(), "onSetLostRange", numbers(5.0f));
  // The first (60 from B against 30) mirrors the second to 70, 30 from its finger.
  frames(3);
  EXPECT_EQ(first->getEntity()->getPosition(), Vector3(70.0f, 0.0f, 0.0f));
  EXPECT_THAT(notices(), ElementsAre("notifyEntity first onPinchLost", "notifyEntity first onPinchLost"));

  destroy(second->getEntity());
  finger(0, {30.0f, 0.0f, 0.0f});
  frame();
  EXPECT_EQ(first->getEntity()->getPosition(), Vector3(30.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace game_test
