#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "game/world_mover.h"
#include "services/lua_manager.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class WorldMoverTest : public GameWorld {
 protected:
  std::vector<FMOD::Studio::NamedEvent> sounds() const override {
    FMOD::Studio::NamedEvent rubble = FMOD::Studio::eventNamed("event:/game/rubble", 4000, true);
    rubble.definition.fadeOutMs = 200;
    rubble.definition.parameters = {{"friction", {1u, 9u}, 0.0f, 1.0f, 0.0f, 0.0f}};
    return {rubble};
  }
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("rock");
    leader = entity("hand", {10.0f, 5.0f, 0.0f});
    mover = add<ComponentWorldMover>("WorldMover", *owner);
  }
  void constrain(std::string axis, float a, float b) {
    Vesk::Event record = numbers(0.0f, a, b);
    record.setPointer(Vesk::Event::DATA1, &axis);
    send(*owner, "onSetConstraints", record);
  }
  void follow() { send(*owner, "onFollow", pointing(leader)); }
  void moveLeader(float x, float y = 5.0f) { leader->setPosition(Vector3(x, y, 0.0f), false); }
  // The notices without the velocity reports.
  std::vector<std::string> constraintNotices() {
    std::vector<std::string> kept;
    for (const std::string& line : notices()) {
      if (line.find("onVelocityChanged") == std::string::npos) kept.push_back(line);
    }
    return kept;
  }
  static bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  // The rubble sound with its key-off text and the stop and start speeds
  // 0.01 and 0.02 (a drag of 5 a frame reaches the default cap of 0.05).
  void rubble(std::string keyOff) {
    std::string path = "event:/game/rubble";
    send(*owner, "onSetRubbleSound", pointing(&path));
    Vesk::Event settings = numbers(0.0f, 0.01f, 0.02f);
    settings.setPointer(Vesk::Event::DATA1, &keyOff);
    send(*owner, "onSetRubbleKeyOff", settings);
  }
  // Follows the hand and drags it 5 a frame for one frame.
  void dragOnce() {
    follow();
    frame();
    moveLeader(leader->getPosition().x + 5.0f);
    frame();
  }

  Vesk::Entity* owner = nullptr;
  Vesk::Entity* leader = nullptr;
  ComponentWorldMover* mover = nullptr;
};

TEST_F(WorldMoverTest, SettingsFromTheFileAndTheConstraintEvents) {
  auto* loaded = add<ComponentWorldMover>("WorldMover", *entity("loaded"),
                                          "<WorldMover><Speed>40</Speed><SpeedCap>1.5</SpeedCap></WorldMover>");
  EXPECT_FLOAT_EQ(loaded->getFollowSpeed(), 40.0f);
  EXPECT_FLOAT_EQ(loaded->getSpeedCap(), 1.5f);
  auto* empty = add<ComponentWorldMover>("WorldMover", *entity("empty"), "<WorldMover><Speed/></WorldMover>");
  EXPECT_FLOAT_EQ(empty->getFollowSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(empty->getSpeedCap(), 0.05f);

  constrain("y", 100.0f, -50.0f);
  EXPECT_EQ(mover->getAxis(), 'y');
  EXPECT_FLOAT_EQ(mover->getConstraintMin(), -50.0f);
  EXPECT_FLOAT_EQ(mover->getConstraintMax(), 100.0f);
  EXPECT_FLOAT_EQ(mover->getScaleMin(), -50.0f);
  EXPECT_FLOAT_EQ(mover->getScaleMax(), 100.0f);
  send(*owner, "onSetScaleConstraints", numbers(30.0f, 10.0f));
  EXPECT_FLOAT_EQ(mover->getScaleMin(), 10.0f);
  EXPECT_FLOAT_EQ(mover->getScaleMax(), 30.0f);
  EXPECT_FLOAT_EQ(mover->getConstraintMin(), -50.0f);
}

TEST_F(WorldMoverTest, AnEmptyAxisTextMeansTheYAxis) {
  constrain("", 100.0f, -50.0f);
  EXPECT_EQ(mover->getAxis(), '\0');
  follow();  // grab offset (-10, -5)
  moveLeader(40.0f, 25.0f);
  frame();
  EXPECT_EQ(owner->getPosition(), Vector3(0.0f, 20.0f, 0.0f));
}

// Following at speed 0 keeps the grab offset on the axis and the own y; the
// infinite default limits clamp nothing and give no NaN.
TEST_F(WorldMoverTest, TheDefaultLimitsLetTheMoverFollowFreely) {
  Vesk::Entity* pebble = entity("pebble", {3.0f, 4.0f, 0.0f});
  send(*owner, "onAddEntity", pointing(pebble));
  follow();
  moveLeader(30.0f, 50.0f);
  frame();
  EXPECT_EQ(owner->getPosition(), Vector3(20.0f, 0.0f, 0.0f));
  EXPECT_EQ(pebble->getPosition(), Vector3(23.0f, 4.0f, 0.0f));
  EXPECT_TRUE(finite(mover->getVelocity()));
  EXPECT_TRUE(constraintNotices().empty());
}

// Each limit is reported once when reached, and leaving it once; at a limit
// the velocity samples are zero.
TEST_F(WorldMoverTest, ConstraintsAreReportedOnceEachWay) {
  constrain("x", 0.0f, 100.0f);
  follow();  // grab offset (-10, -5)
  moveLeader(130.0f);
  frames(3);
  EXPECT_EQ(owner->getPosition().x, 100.0f);
  EXPECT_THAT(constraintNotices(), ElementsAre("notifyEntity rock onConstraintMax"));
  const Vector3 atLimit = mover->getVelocity();
  moveLeader(140.0f);
  frame();
  EXPECT_LT(mover->getVelocity().squaredMagnitude(), atLimit.squaredMagnitude() + 1e-12f);
  moveLeader(60.0f);
  frames(2);
  EXPECT_EQ(owner->getPosition().x, 50.0f);
  EXPECT_THAT(constraintNotices(), ElementsAre("notifyEntity rock onNotAtConstraint"));
  moveLeader(-20.0f);
  frames(2);
  EXPECT_EQ(owner->getPosition().x, 0.0f);
  EXPECT_THAT(constraintNotices(), ElementsAre("notifyEntity rock onConstraintMin"));
}

// A follower added where the normalised position is 0 keeps its offset
// (instead of dividing by 0); one added at 1 shrinks toward its factor.
TEST_F(WorldMoverTest, FollowerOffsetsScaleWithThePositionAndStayFinite) {
  constrain("x", 0.0f, 100.0f);
  Vesk::Entity* low = entity("low", {10.0f, 5.0f, 0.0f});
  send(*owner, "onAddEntity", [&] {
    Vesk::Event record = pointing(low);
    record.data2 = Vesk::floatToWord(0.5f);
    return record;
  }());
  owner->setPosition(Vector3(100.0f, 0.0f, 0.0f), false);
  Vesk::Entity* high = entity("high", {110.0f, 5.0f, 0.0f});
  send(*owner, "onAddEntity", [&] {
    Vesk::Event record = pointing(high);
    record.data2 = Vesk::floatToWord(0.5f);
    return record;
  }());
  ASSERT_EQ(mover->getFollowers().size(), 2u);
  EXPECT_FLOAT_EQ(mover->getFollowers()[0].addedAt, 0.0f);
  EXPECT_FLOAT_EQ(mover->getFollowers()[1].addedAt, 1.0f);
  follow();
  moveLeader(-40.0f);  // the mover to 50: t = 0.5
  frame();
  EXPECT_EQ(owner->getPosition().x, 50.0f);
  EXPECT_EQ(low->getPosition(), Vector3(60.0f, 5.0f, 0.0f));
  EXPECT_EQ(high->getPosition(), Vector3(57.5f, 5.0f, 0.0f));  // 0.5 + 0.5 * 0.5 of 10
}

// Dragging fast enough starts the rubble sound; a release fades it out with
// one zero velocity report, and a destroyed mover stops it too.
TEST_F(WorldMoverTest, TheRubbleSoundFollowsTheDragAndEndsWithTheMover) {
  std::string path = "event:/game/rubble";
  send(*owner, "onSetRubbleSound", pointing(&path));
  std::string keyOff = "stop";
  Vesk::Event settings = numbers(0.0f, 0.01f, 0.02f);
  settings.setPointer(Vesk::Event::DATA1, &keyOff);
  send(*owner, "onSetRubbleKeyOff", settings);
  follow();
  kit.clear();
  frame();
  EXPECT_EQ(mover->getRubbleInstance(), nullptr);  // standing still
  moveLeader(15.0f);  // 5 a frame: the speed goes to 5 / 60
  frame();
  ASSERT_NE(mover->getRubbleInstance(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::start"), ElementsAre("EventInstance::start(event:/game/rubble#1)"));
  moveLeader(20.0f);
  frame();
  EXPECT_THAT(kitCalls("EventInstance::setParameterByName"),
              ::testing::Contains("EventInstance::setParameterByName(event:/game/rubble#1, friction, 1, false)"));

  notices();
  kit.clear();
  send(*owner, "onFollow");  // null: a release
  EXPECT_EQ(mover->getRubbleInstance(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/game/rubble#1, 0)"));
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(mover->getVelocity(), Vector3());

  follow();
  moveLeader(30.0f);
  frame();
  ASSERT_NE(mover->getRubbleInstance(), nullptr);
  kit.clear();
  destroy(owner);
  EXPECT_THAT(kitCalls("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/game/rubble#2, 0)"));
}

TEST_F(WorldMoverTest, AnEmptyKeyOffNeverStartsTheRubbleFromTheSpeed) {
  rubble("");
  dragOnce();
  for (int i = 0; i < 3; ++i) {
    moveLeader(20.0f + 5.0f * static_cast<float>(i));
    frame();
  }
  EXPECT_GE(mover->getSpeed(), 0.02f);
  EXPECT_EQ(mover->getRubbleInstance(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::start"), ::testing::IsEmpty());
}

// Once the drag has slowed below the stop speed, a key-off text other than
// "stop" keys the sound off instead of stopping it.
TEST_F(WorldMoverTest, TheRubbleEndsByKeyOffOrByStopAsItsTextSays) {
  struct Case {
    const char* keyOff;
    const char* ending;
    const char* call;
    const char* unused;
  };
  const Case cases[] = {
      {"release", "EventInstance::keyOff", "EventInstance::keyOff(event:/game/rubble#1)", "EventInstance::stop"},
      {"stop", "EventInstance::stop", "EventInstance::stop(event:/game/rubble#2, 0)", "EventInstance::keyOff"},
  };
  for (const Case& c : cases) {
    rubble(c.keyOff);
    dragOnce();
    ASSERT_NE(mover->getRubbleInstance(), nullptr) << c.keyOff;
    kit.clear();
    frames(120);  // standing still: the speed falls below 0.01
    EXPECT_EQ(mover->getRubbleInstance(), nullptr) << c.keyOff;
    EXPECT_THAT(kitCalls(c.ending), ElementsAre(c.call));
    EXPECT_THAT(kitCalls(c.unused), ::testing::IsEmpty()) << c.keyOff;
    send(*owner, "onFollow");
  }
}

TEST_F(WorldMoverTest, KeepRubbleLetsTheSoundOutliveARelease) {
  rubble("stop");
  send(*owner, "onSetKeepRubble", numbers(1.0f));
  dragOnce();
  ASSERT_NE(mover->getRubbleInstance(), nullptr);
  notices();
  kit.clear();
  send(*owner, "onFollow");
  EXPECT_NE(mover->getRubbleInstance(), nullptr);
  EXPECT_THAT(kitCalls("EventInstance::stop"), ::testing::IsEmpty());
  EXPECT_THAT(notices(), ::testing::IsEmpty());
  EXPECT_NE(mover->getVelocity(), Vector3());
}

// The notice suppresses the start and stop decisions of the next velocity
// step only; the smoothing, the report and the friction still happen.
TEST_F(WorldMoverTest, ALeaderPositionNoticeHoldsBackOneRubbleDecision) {
  rubble("stop");
  follow();
  frame();
  send(*owner, "onNotifyLeaderPositionChange");
  notices();
  moveLeader(15.0f);
  frame();
  EXPECT_EQ(mover->getRubbleInstance(), nullptr);
  EXPECT_GT(mover->getSpeed(), 0.02f);
  EXPECT_THAT(notices(), ElementsAre(::testing::HasSubstr("onVelocityChanged")));
  moveLeader(20.0f);
  frame();
  EXPECT_NE(mover->getRubbleInstance(), nullptr);
}

// A follow speed above 0 moves that many units a second toward the target
// and does not stop on it: it steps past and comes back.
TEST_F(WorldMoverTest, AFollowSpeedStepsTowardTheTargetAndOvershoots) {
  send(*owner, "onSetFollowSpeed", numbers(10.0f));
  follow();  // grab offset (-10, -5)
  moveLeader(14.0f);  // the target (4, 0)
  const float expected[] = {2.5f, 5.0f, 2.5f, 5.0f};
  for (const float x : expected) {
    frame(0.25f);
    EXPECT_NEAR(owner->getPosition().x, x, 1e-4f);
    EXPECT_EQ(owner->getPosition().y, 0.0f);
  }
}

TEST_F(WorldMoverTest, ConstraintsSwitchedOffClampNothingAndReportNothing) {
  constrain("x", 0.0f, 100.0f);
  send(*owner, "onUseConstraints", numbers(0.0f));
  follow();
  moveLeader(200.0f);
  frame();
  EXPECT_EQ(owner->getPosition().x, 190.0f);
  moveLeader(-50.0f);
  frame();
  EXPECT_EQ(owner->getPosition().x, -60.0f);
  EXPECT_THAT(constraintNotices(), ::testing::IsEmpty());
  send(*owner, "onUseConstraints", numbers(1.0f));
  frame();
  EXPECT_EQ(owner->getPosition().x, 0.0f);
  EXPECT_THAT(constraintNotices(), ElementsAre("notifyEntity rock onConstraintMin"));
}

// Factor 0 is taken as 1 with finite limits too: the offset stays whole
// wherever the mover goes.
TEST_F(WorldMoverTest, AFollowerOfFactorZeroKeepsItsOffset) {
  constrain("x", 0.0f, 100.0f);
  owner->setPosition(Vector3(100.0f, 0.0f, 0.0f), false);
  Vesk::Entity* pebble = entity("pebble", {120.0f, 5.0f, 0.0f});
  send(*owner, "onAddEntity", pointing(pebble));  // data2 0
  ASSERT_EQ(mover->getFollowers().size(), 1u);
  EXPECT_FLOAT_EQ(mover->getFollowers()[0].factor, 1.0f);
  follow();  // grab offset (90, -5)
  for (const float hand : {-40.0f, -75.0f}) {
    moveLeader(hand);
    frame();
    EXPECT_EQ(pebble->getPosition(), owner->getPosition() + Vector3(20.0f, 5.0f, 0.0f)) << hand;
  }
}

// The script gets its own copy of the velocity: changing it changes nothing
// in the mover, and it outlives the mover. (A scene's Lua state, which holds
// the maths unit; without it the report is nil.)
TEST_F(WorldMoverTest, TheVelocityReportIsACopyTheScriptMayKeep) {
  run("function notifyEntity(name, event, value) if event == 'onVelocityChanged' then kept = value end end");
  follow();
  frame();
  EXPECT_EQ(eval("kept"), "nil");
  printed([] { Vesk::LuaManager::getSingleton()->resetState(); });
  run("function notifyEntity(name, event, value) if event == 'onVelocityChanged' then kept = value end end");
  follow();
  moveLeader(70.0f);
  frame(0.5f);
  EXPECT_EQ(eval("tolua.type(kept)"), "Vesk::Vector3");
  EXPECT_EQ(eval("kept.x"), "-30");  // (previous - target) * 0.5
  run("kept.x = 99");
  EXPECT_FLOAT_EQ(mover->getVelocity().x, -30.0f);
  destroy(owner);
  run("collectgarbage()");
  EXPECT_EQ(eval("kept.x"), "99");
}

TEST_F(WorldMoverTest, CursorSlotsBeyondTheDriversAreRefused) {
  follow();
  const std::string log = printed([&] { send(*owner, "onFollowCursor", numbers(2.0f)); });
  EXPECT_NE(log.find("onFollowCursor with touch slot 2"), std::string::npos) << log;
  EXPECT_EQ(mover->getCursorSlot(), -1);
  moveLeader(30.0f);
  frame();
  EXPECT_EQ(owner->getPosition().x, 20.0f);  // still led by the hand
  send(*owner, "onFollowCursor", numbers(-1.0f));
  moveLeader(60.0f);
  frame();
  EXPECT_EQ(owner->getPosition().x, 20.0f);  // let go
  send(*owner, "onFollowCursor", numbers(1.0f));
  EXPECT_EQ(mover->getCursorSlot(), 1);
}

}  // namespace
}  // namespace game_test
