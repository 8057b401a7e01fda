// The harness itself: what later component tests lean on must hold.
#include <gmock/gmock.h>

#include <cmath>

#include "engine/fake/recording_drivers.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class HarnessTest : public GameWorld {};

TEST_F(HarnessTest, ResponderRecordsWhatItHearsAndAnswersWhatItWasGiven) {
  Vesk::Entity* thing = entity("thing");
  Vesk::Entity* other = entity("other");
  Responder& look = responder(*thing).hear({"onSetScale", "onSetTarget"}).answer("onGetZoom", 2.5f);
  Vector3 scale(1.5f, 2.0f, 1.0f);
  // Marked pointers are shown by what they point at, so this text reads as "door" and the entity
  // beside it as "@other". Both locals must outlive the sends that carry their addresses.
  std::string name = "door";
  send(*thing, "onSetScale", pointing(&scale));
  send(*thing, "onSetTarget", pointing(&name, other));
  // The same event with an unmarked word falls back to the float reading, 0.5. The second and
  // third words are zero, so the line ends there.
  send(*thing, "onSetTarget", numbers(0.5f));
  EXPECT_THAT(look.take(), ElementsAre("onSetScale 1.5,2,1", "onSetTarget door @other", "onSetTarget 0.5"));
  EXPECT_FLOAT_EQ(ask(*thing, "onGetZoom"), 2.5f);
  // NaN compares unequal even to itself, so an unanswered question has to be checked with isnan.
  EXPECT_TRUE(std::isnan(ask(*thing, "onGetNothing")));
}

TEST_F(HarnessTest, EngineComponentStandInsKeepWhatTheyAreSent) {
  Vesk::Entity* walker = entity("walker");
  Responder& stand = responder(*walker).actAsSprite().actAsNodeWalker().actAsFollow();
  send(*walker, "onSetAlpha", numbers(0.25f));
  send(*walker, "onSetTravelSpeed", numbers(40.0f));
  Vector3 offset(3.0f, 4.0f, 0.0f);
  send(*walker, "onSetFollowOffset", pointing(&offset));
  EXPECT_FLOAT_EQ(ask(*walker, "onGetAlpha"), 0.25f);
  EXPECT_FLOAT_EQ(ask(*walker, "onGetTravelSpeed"), 40.0f);
  // A vector answer travels as the address of a copy the responder keeps, so the pointer is
  // asserted before it is read.
  const Vesk::Event follow = send(*walker, "onGetFollowOffset");
  ASSERT_NE(follow.answered<Vector3>(), nullptr);
  EXPECT_EQ(*follow.answered<Vector3>(), offset);
  stand.forwardPoint = Vector3(7.0f, 8.0f, 0.0f);
  const Vesk::Event forward = send(*walker, "onGetForwardPoint", numbers(10.0f));
  // This reply overwrites the question's own words, the 10 in data1 becoming 7, without marking
  // the record as answered. ask() would therefore give NaN here, so the words are read directly.
  EXPECT_FALSE(forward.isAnswered());
  EXPECT_FLOAT_EQ(Vesk::wordToFloat(forward.data1), 7.0f);
  EXPECT_FLOAT_EQ(Vesk::wordToFloat(forward.data2), 8.0f);
}

TEST_F(HarnessTest, ScriptNotificationsAreRecordedWithEveryArgument) {
  Vesk::Entity* gate = entity("gate");
  auto* component = add("GhoulCamera", *gate);
  const float value = 4.5f;
  component->notifyEntity("onOpened");
  component->notifyEntity("onMoved", &value);
  // A null argument still counts as one: it is recorded as nil and padded to four places like 4.5
  // above, while the call with a name alone records no arguments.
  component->notifyEntity("onMoved", static_cast<const float*>(nullptr));
  EXPECT_THAT(notices(), ElementsAre("notifyEntity gate onOpened", "notifyEntity gate onMoved 4.5 nil nil nil",
                                     "notifyEntity gate onMoved nil nil nil nil"));
  EXPECT_TRUE(notices().empty());
}

// Entities loaded from entity-file text are the scripts' scene.<name>, so a
// component's script fields can be read back.
TEST_F(HarnessTest, LoadedEntitiesAreScriptObjectsWhoseFieldsComponentsSet) {
  Vesk::Entity* rubber = load("<Entity name=\"rubber\"><Components><GhoulCamera/></Components></Entity>");
  ASSERT_NE(rubber, nullptr);
  const float angle = 123.456789f;
  rubber->getComponents().front()->setScriptVariable("angle", &angle);
  // The script side shows six significant digits, so 123.456789 reads back as 123.457.
  EXPECT_EQ(eval("scene.rubber.angle"), "123.457");
  EXPECT_EQ(eval("scene.rubber:getName()"), "rubber");
}

TEST_F(HarnessTest, FramesCarryTheirStepAndMoveTheClock) {
  CallLog log;
  EventRecorder steps(log, {"onUpdate", "onLateUpdate"});
  const float before = runningTime();
  frame(0.25f);
  // The running time is compared within a millisecond, but the step in the event must equal 0.25
  // exactly, which a float can hold.
  EXPECT_NEAR(runningTime() - before, 0.25f, 1e-3f);
  EXPECT_THAT(log.calls, ElementsAre("event onUpdate", "event onLateUpdate"));
  EXPECT_EQ(Vesk::wordToFloat(steps.lastData1("onLateUpdate")), 0.25f);
}

// One real engine frame reaches the components like the harness's frames.
TEST_F(HarnessTest, TheEnginesOwnTickRunsTheComponents) {
  Vesk::Entity* gate = entity("gate");
  add("VerticalBarGate", *gate);
  send(*gate, "onSetGateLiftSpeed", numbers(60.0f));
  // tick() takes its step from the clock and passTime() emits nothing, so the clock has to move
  // before each tick for the gate to see time pass.
  passTime(0.5);
  tick();
  passTime(0.25);
  tick();
  EXPECT_GT(ask(*gate, "onGetLiftProgress"), 0.0f);
}

}  // namespace
}  // namespace game_test
