/*
 * Feeds touches and passing time to the component and checks the code, angle and distance it
 * derives from them. sectorOf() maps an angle to a code and getQuadrant() adds the centre zone;
 * touches then reach the scripts as notifications and as fields of the entity's table in scene. A
 * lift is reported with a delay, so tests let time pass after a touch ends. Reading notices() also
 * empties it, and a bare call discards what setup or earlier touches left there.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "game/the_rub.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Vesk::Platform::TouchPhase;
using Rub = ComponentTheRub;

class TheRubTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("rubber", {160.0f, 240.0f, 0.0f}, true);
    // The table must be there before the component is added, because attaching already writes
    // distance into it.
    run("scene.rubber = {}");
    rub = add<ComponentTheRub>("TheRub", *owner);
  }
  // Field assignments of scene.rubber are recorded with the notices.
  void recordAssignments() {
    // The quadrant field is assigned from a global named after the code. An undefined global is
    // nil in Lua, so a test that records further codes has to define them here too.
    run("TT, LL, LIFT = 'TT', 'LL', 'LIFT'");
    // The handler stores nothing, so the keys stay absent and Lua calls it again for repeated
    // writes to the same field.
    run("scene.rubber = setmetatable({}, {__newindex = function(_, k, v) recordCall('set', 2, k, v) end})");
  }

  Vesk::Entity* owner = nullptr;
  ComponentTheRub* rub = nullptr;
};

TEST(TheRubSectors, EachSectorIsOpenBelowAndClosedAbove) {
  struct Case {
    float radians;
    int32_t code;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Neighbouring rows straddle a sector's upper edge. The sectors differ in width: RR spans 345 to
  // 15 degrees, RT 15 to 60, TR 60 to 80 and TT 80 to 100, while those from LL round to RB span 30
  // each. NaN lies in no sector and gives LIFT, the second argument.
  const Case cases[] = {
      {0.0f, Rub::RR},         {0.2617994f, Rub::RR},  {0.2617995f, Rub::RT},  {1.0471976f, Rub::RT},
      {1.0471977f, Rub::TR},   {1.3962634f, Rub::TR},  {1.3962635f, Rub::TT},  {1.7453293f, Rub::TT},
      {1.7453294f, Rub::TL},   {2.0943952f, Rub::TL},  {2.0943954f, Rub::LT},  {2.8797932f, Rub::LT},
      {2.8797934f, Rub::LL},   {3.403392f, Rub::LL},   {3.4033923f, Rub::LB},  {3.9269907f, Rub::LB},
      {3.926991f, Rub::BL},    {4.4505897f, Rub::BL},  {4.45059f, Rub::BB},    {4.9741883f, Rub::BB},
      {4.9741887f, Rub::BR},   {5.497787f, Rub::BR},   {5.4977875f, Rub::RB},  {6.0213857f, Rub::RB},
      {6.021386f, Rub::RR},    {6.2831850f, Rub::RR},  {nan, Rub::LIFT},
  };
  for (const Case& c : cases) EXPECT_EQ(Rub::sectorOf(c.radians, Rub::LIFT), c.code) << c.radians;
}

TEST_F(TheRubTest, TouchGivesDistanceAngleAndCode) {
  struct Case {
    float dx, dy;
    float degrees;
    int32_t code;
  };
  // Screen y grows downwards while angles grow anticlockwise, so dy = -50 is 90 degrees. Below a
  // distance of 30 the code is C, though the angle is still reported; exactly 30 already counts as
  // outside.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, Rub::C},       {29.9f, 0.0f, 0.0f, Rub::C},    {0.0f, -29.9f, 90.0f, Rub::C},
      {30.0f, 0.0f, 0.0f, Rub::RR},     {0.0f, -50.0f, 90.0f, Rub::TT}, {0.0f, 50.0f, 270.0f, Rub::BB},
      {-50.0f, 0.0f, 180.0f, Rub::LL},  {50.0f, -50.0f, 45.0f, Rub::RT},
  };
  for (const Case& c : cases) {
    float angle = -1.0f;
    float distance = -1.0f;
    const int32_t code = rub->getQuadrant({160.0f + c.dx, 240.0f + c.dy, 0.0f}, &angle, &distance);
    EXPECT_EQ(code, c.code) << c.dx << "," << c.dy;
    EXPECT_NEAR(angle * 57.29578f, c.degrees, 1e-3f) << c.dx << "," << c.dy;
    EXPECT_FLOAT_EQ(distance, std::hypot(c.dx, c.dy));
  }
}

TEST_F(TheRubTest, AttachReportsLiftAndZeroDistance) {
  EXPECT_EQ(rub->getCurrentQuadrant(), Rub::LIFT);
  EXPECT_THAT(notices(), ElementsAre("notifyEntity rubber onLIFT"));
  EXPECT_EQ(eval("scene.rubber.distance"), "0");
}

TEST_F(TheRubTest, PressHoldReleaseAndLiftReachTheScriptsInOrder) {
  notices();
  recordAssignments();
  // A press writes distance and angle twice, on either side of startedOnRub, which is false
  // because 50 is outside the centre. The code is notified before the quadrant field is set.
  touch(TouchPhase::Began, 160.0f, 190.0f);  // 50 above: TT
  EXPECT_THAT(notices(), ElementsAre("set distance 50", "notifyEntity rubber onAngleChanged 90 nil nil nil",
                                     "set angle 90", "set startedOnRub false", "set distance 50",
                                     "notifyEntity rubber onAngleChanged 90 nil nil nil", "set angle 90",
                                     "notifyEntity rubber onTT", "set quadrant TT"));
  // The offset is now (1, -50): distance sqrt(2501) = 50.01, and the angle falls by about 1.15
  // degrees to 88.85.
  touch(TouchPhase::Moved, 161.0f, 190.0f);  // the same sector: no code again
  EXPECT_THAT(notices(), ElementsAre("set distance 50.01",
                                     "notifyEntity rubber onAngleChanged 88.85424041748 nil nil nil", "set angle 88.8542"));
  touch(TouchPhase::Moved, 100.0f, 240.0f);  // a fast move to the left: an attack, then LL
  EXPECT_THAT(notices(), ElementsAre("set distance 60", "notifyEntity rubber onAngleChanged 180 nil nil nil",
                                     "set angle 180", "notifyEntity rubber onAttack", "notifyEntity rubber onLL",
                                     "set quadrant LL"));
  touch(TouchPhase::Ended, 100.0f, 240.0f);
  // The lift waits: nothing after 0.05 s, one report once 0.11 s have passed, and no repeat later.
  frame(0.05f);
  EXPECT_THAT(notices(), IsEmpty());
  frame(0.06f);
  EXPECT_THAT(notices(), ElementsAre("notifyEntity rubber onLIFT", "set quadrant LIFT"));
  frame(0.2f);
  EXPECT_THAT(notices(), IsEmpty());
}

// A resting finger makes no touch events, so a fast stroke attacks once
// however long the finger then rests on its last point.
TEST_F(TheRubTest, AFastStrokeThenARestAttacksOnce) {
  notices();
  play("0 down 0 160 190\n"
       "1 move 0 100 240\n",
       62);
  int attacks = 0;
  for (const std::string& notice : notices()) attacks += notice == "notifyEntity rubber onAttack" ? 1 : 0;
  EXPECT_EQ(attacks, 1);
}

TEST_F(TheRubTest, AQuickRetouchCancelsTheLiftAndTheCentreStartsOnTheRub) {
  touch(TouchPhase::Began, 160.0f, 190.0f);
  touch(TouchPhase::Ended, 160.0f, 190.0f);
  passTime(0.05);
  tick();
  // This lands 5 units from the centre, hence C and a start on the rub. The 0.2 s frame below
  // would outlast the delay if the earlier lift were still pending.
  touch(TouchPhase::Began, 165.0f, 240.0f);
  EXPECT_EQ(eval("scene.rubber.startedOnRub"), "true");
  EXPECT_EQ(rub->getCurrentQuadrant(), Rub::C);
  notices();
  frame(0.2f);
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_EQ(rub->getCurrentQuadrant(), Rub::C);
}

TEST_F(TheRubTest, AnEntityNameThatIsNoIdentifierGetsEveryField) {
  // In Lua, scene.rub-1 means scene.rub minus 1, so the fields of this entity can be reached only
  // through scene['rub-1'].
  Vesk::Entity* other = entity("rub-1", {160.0f, 240.0f, 0.0f}, true);
  run("TT = 'TT'  scene['rub-1'] = {}");
  add<ComponentTheRub>("TheRub", *other);
  const std::string log = printed([&] { touch(TouchPhase::Began, 160.0f, 190.0f); });
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  const auto field = [&](const char* name) { return eval(std::string("scene['rub-1'].") + name); };
  EXPECT_EQ(field("distance"), "50");
  EXPECT_EQ(field("angle"), "90");
  EXPECT_EQ(field("startedOnRub"), "false");
  EXPECT_EQ(field("quadrant"), "TT");
}

// A long frame re-bases the frame clock; the lift is timed by the running
// time, so it still comes.
TEST_F(TheRubTest, ALongFrameDoesNotWithholdTheLift) {
  touch(TouchPhase::Began, 160.0f, 190.0f);
  touch(TouchPhase::Ended, 160.0f, 190.0f);
  notices();
  passTime(0.7);
  tick();
  tick();
  EXPECT_THAT(notices(), ElementsAre("notifyEntity rubber onLIFT"));
}

}  // namespace
}  // namespace game_test
