// The "Spinnable" component: the finger drives the target speed only with
// user interaction, a still finger stops the spin quickly, the speed eases
// within its bounds and is reported, and a disabled spinnable stands still.
// The owner's camera component answers and takes the rotation.
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "touch_world_fixture.h"
#include "components/spinnable_component.h"

namespace {

using touch_test::TouchWorld;
using testing::ElementsAre;
using testing::IsEmpty;
using Vesk::ComponentSpinnable;
using Vesk::Entity;
using Vesk::Vector3;

// A wheel entity carries both a camera component, which holds the rotation, and the spinnable,
// which turns it. Tests place the finger, emit "onClick" to begin the touch, step time in
// milliseconds with frame(), and then compare speed, rotation and the reported notices with values
// worked out by hand. Each call of notices() hands over what has gathered since the last one, so
// wheel() calls it once to drop whatever the creation caused.
class Spinnables : public TouchWorld {
 protected:
  // A wheel at the screen point (160, 240) turned to 30 degrees.
  Entity* wheel(const std::string& settings = "", const char* kind = "HudElement") {
    Entity* owner = entity(kind, "wheel", 160.0f, 240.0f,
                           "<Camera><Rotation>30</Rotation></Camera><Spinnable>" + settings + "</Spinnable>");
    notices();
    return owner;
  }
  static float rotationOf(Entity* owner) {
    // Starts at -1, a value no test expects, so an unanswered question fails.
    float degrees = -1.0f;
    owner->emit("onGetRotation", &degrees);
    return degrees;
  }
  static float now() { return Vesk::TimeManager::getSingleton()->getTimeInSeconds(); }
};

TEST_F(Spinnables, WithoutUserInteractionATouchOnlyTakesTheRotation) {
  Entity* owner = wheel();
  auto* spin = componentOf<ComponentSpinnable>(owner);
  owner->emit("onSetRotation", 50.0f);
  finger(260.0f, 240.0f);
  owner->emit("onClick");
  EXPECT_TRUE(spin->isTouching());
  // The same quarter turn that drives the wheel in the next test; here the rotation must stay at
  // the 50 degrees set by the event.
  finger(160.0f, 340.0f);
  frame(100);
  EXPECT_EQ(spin->getTargetSpeed(), 0.0f);
  EXPECT_EQ(spin->getSpeed(), 0.0f);
  EXPECT_EQ(rotationOf(owner), 50.0f);
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_F(Spinnables, AQuarterTurnOfTheFingerDrivesTheTarget) {
  struct Case {
    const char* kind;
    float sign;  // a HUD owner turns the other way round
  };
  for (const Case& c : {Case{"HudElement", 1.0f}, Case{"Entity", -1.0f}}) {
    Entity* owner = wheel("", c.kind);
    auto* spin = componentOf<ComponentSpinnable>(owner);
    owner->emit("onStartUserInteraction");
    finger(260.0f, 240.0f);  // right of the centre
    owner->emit("onClick");
    finger(160.0f, 340.0f);  // below it: a quarter turn
    frame(100);
    const float target = c.sign * 55.0f * 1.0f / now();
    EXPECT_FLOAT_EQ(spin->getTargetSpeed(), target) << c.kind;
    // The speed covers the share frame time / 0.25 s of the gap to the target: 0.1 / 0.25, or 40
    // percent, starting from 0.
    const float speed = 0.0f + (target - 0.0f) / 0.25f * 0.1f;
    EXPECT_FLOAT_EQ(spin->getSpeed(), speed) << c.kind;
    // The rotation already uses the speed eased in this same frame. It goes on from the camera's
    // 30 degrees because the touch took them over.
    EXPECT_FLOAT_EQ(rotationOf(owner), 30.0f + speed * 0.1f) << c.kind;
    // Only the beginning is compared, since the number depends on the clock reading.
    EXPECT_THAT(notices(), ElementsAre(testing::StartsWith("wheel onSpinSpeed "))) << c.kind;

    // Within 0.05 s the target stands.
    frame(30);
    EXPECT_FLOAT_EQ(spin->getTargetSpeed(), target) << c.kind;

    // A finger held still: the target is 0, reached with the short easing.
    const float before = spin->getSpeed();
    frame(60);
    EXPECT_EQ(spin->getTargetSpeed(), 0.0f) << c.kind;
    // 0.06 / 0.08 covers three quarters of the gap, so a quarter of the speed is left; the slower
    // 0.25 s easing would leave 76 percent.
    EXPECT_FLOAT_EQ(spin->getSpeed(), before + (0.0f - before) / 0.08f * 0.06f) << c.kind;
    printed([&] { entities->destroyEntity(owner); });
  }
}

TEST_F(Spinnables, WithoutTheFingerTheSpinEasesToTheBaseSpeedAndIsReported) {
  struct Case {
    const char* settings;
    const char* notice;
  };
  // The second number appears only when both bounds are given. It is the speed's share of the
  // maximum, 90 / 360 = 0.25 and 90 / 180 = 0.5, not its place between the bounds, which would be
  // 140 / 230 for -50 to 180. A maximum of 45 holds the speed at 45, and crossed bounds give 45
  // with a share of 0.
  const Case cases[] = {
      {"<MinSpeed>0</MinSpeed><MaxSpeed>360</MaxSpeed><BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 90 0.25"},
      {"<BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 90"},
      {"<MinSpeed>-10</MinSpeed><BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 90"},
      {"<MaxSpeed>45</MaxSpeed><BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 45"},
      {"<MinSpeed>-50</MinSpeed><MaxSpeed>180</MaxSpeed><BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 90 0.5"},
      {"<MinSpeed>45</MinSpeed><MaxSpeed>-45</MaxSpeed><BaseSpeed>90</BaseSpeed>", "wheel onSpinSpeed 45 0"},
  };
  for (const Case& c : cases) {
    Entity* owner = wheel(c.settings);
    // A frame as long as the easing time reaches the base speed in one step.
    frame(250);  // 0 + (90 - 0) / 0.25 * 0.25
    EXPECT_THAT(notices(), ElementsAre(c.notice)) << c.settings;
    frame(250);  // no change, no report
    EXPECT_THAT(notices(), IsEmpty()) << c.settings;
    printed([&] { entities->destroyEntity(owner); });
  }
}

TEST_F(Spinnables, ADisabledSpinnableKeepsItsSpeedAndRotation) {
  Entity* owner = wheel("<BaseSpeed>40</BaseSpeed>");
  auto* spin = componentOf<ComponentSpinnable>(owner);
  frame(250);
  EXPECT_EQ(spin->getSpeed(), 40.0f);
  EXPECT_EQ(rotationOf(owner), 10.0f);  // 0 + 40 x 0.25: the rotation starts at 0
  owner->emit("onStopSpinnable");
  // While disabled, the event still reaches the camera, so the owner shows 5 degrees.
  owner->emit("onSetRotation", 5.0f);
  frame(250);
  owner->emit("onClick");
  EXPECT_FALSE(spin->isTouching());
  EXPECT_EQ(rotationOf(owner), 5.0f);
  owner->emit("onStartSpinnable");
  // Starting the spinnable also switches user interaction on.
  EXPECT_TRUE(spin->isUserInteraction());
  frame(250);
  // 10 + 40 x 0.25: the spinnable goes on from its own angle. Neither the 5 degrees set from
  // outside nor the disabled frame counts.
  EXPECT_EQ(rotationOf(owner), 20.0f);
}

TEST_F(Spinnables, SettersAndQuestions) {
  Entity* owner = wheel("<MaxSpeed>10</MaxSpeed>");
  owner->emit("onSetMinSpeed", -5.0f);
  owner->emit("onSetBaseSpeed", 2.5f);
  float max = 0.0f;
  float min = 0.0f;
  float base = 0.0f;
  owner->emit("onGetMaxSpeed", &max);
  owner->emit("onGetMinSpeed", &min);
  owner->emit("onGetBaseSpeed", &base);
  EXPECT_EQ(max, 10.0f);
  EXPECT_EQ(min, -5.0f);
  EXPECT_EQ(base, 2.5f);
  owner->emit("onSetMaxSpeed", 20.0f);
  EXPECT_EQ(componentOf<ComponentSpinnable>(owner)->getMaxSpeed(), 20.0f);
}

TEST_F(Spinnables, AFingerOnTheCentreGivesNoDirection) {
  Entity* owner = wheel();
  auto* spin = componentOf<ComponentSpinnable>(owner);
  owner->emit("onStartUserInteraction");
  finger(260.0f, 240.0f);
  owner->emit("onClick");
  // The direction from the centre to the finger has length 0 here; dividing by that length would
  // give NaN, which would then stay in the speed.
  finger(160.0f, 240.0f);
  frame(100);
  EXPECT_EQ(spin->getTargetSpeed(), 0.0f);  // as a still finger
  EXPECT_FALSE(std::isnan(spin->getSpeed()));
}

}  // namespace
