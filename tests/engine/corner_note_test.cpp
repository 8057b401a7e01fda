/*
 * Checks a component that carries its entity around a centre point and spins it as it goes. The
 * tests drive it through events sent to the entity and through direct calls, advance time by whole
 * frames, and then read the entity's position, the component's values or the events it sent out. A
 * helper makes the entity, a listener for its rotation events and the component in one call; it
 * has to run before a test uses the shared entity or listener pointers, and calling it again
 * replaces both.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "game/corner_note.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using Vesk::Vector3;

// Holds the entity and its listener for the test that is running; both pointers are null until
// note() is called.
class CornerNoteTest : public GameWorld {
 protected:
  ComponentCornerNote* note() {
    owner = entity("note", Vector3(5.0f, 5.0f, 0.0f));
    // The listener is attached before the component is added, so that no rotation event can be
    // missed.
    heard = &responder(*owner).hear({"onSetRotation"});
    return add<ComponentCornerNote>("CornerNote", *owner);
  }

  Vesk::Entity* owner = nullptr;
  Responder* heard = nullptr;
};

TEST_F(CornerNoteTest, StartsWithRandomSpeedsAwayFromZero) {
  // The starting values are random, so one component proves little; twenty make a range that is
  // too wide likely to show.
  for (int i = 0; i < 20; ++i) {
    ComponentCornerNote made;
    EXPECT_GT(std::fabs(made.getOrbitSpeed()), 20.0f - 1e-4f);
    EXPECT_LE(std::fabs(made.getOrbitSpeed()), 50.0f);
    EXPECT_EQ(made.getOrbitSpeedTarget(), made.getOrbitSpeed());
    EXPECT_GT(std::fabs(made.getRotationSpeed()), 60.0f - 1e-4f);
    EXPECT_LE(std::fabs(made.getRotationSpeed()), 100.0f);
    EXPECT_GE(made.getOrbitAngle(), 0.0f);
    EXPECT_LT(made.getOrbitAngle(), 360.0f);
    EXPECT_GE(made.getRotation(), 0.0f);
    EXPECT_LT(made.getRotation(), 360.0f);
  }
}

TEST_F(CornerNoteTest, SitsOnTheCentreUntilGivenADistance) {
  note();
  // At distance 0 the random angle has no effect: the entity leaves (5, 5, 0) for the default
  // centre, the origin.
  frame();
  EXPECT_EQ(owner->getPosition(), Vector3());
  Vector3 centre(10.0f, -4.0f, 0.0f);
  send(*owner, "onSetCenter", pointing(&centre));
  frame();
  EXPECT_EQ(owner->getPosition(), centre);
}

// The distance eases by 30 units a second toward its target: 0.5 a frame at
// 60 frames a second, reaching 60 after two seconds and staying there.
TEST_F(CornerNoteTest, EasesTheDistanceTowardItsTarget) {
  ComponentCornerNote* orbiting = note();
  send(*owner, "onSetOrbitDistanceTarget", numbers(60.0f));
  EXPECT_EQ(ask(*owner, "onGetOrbitDistanceTarget"), 60.0f);
  frame();
  EXPECT_FLOAT_EQ(ask(*owner, "onGetOrbitDistance"), 0.5f);
  frames(119);
  EXPECT_FLOAT_EQ(orbiting->getOrbitDistance(), 60.0f);
  // Without a stop at the target, five more frames would add 2.5; the exact comparison shows that
  // the distance is held.
  frames(5);
  EXPECT_EQ(orbiting->getOrbitDistance(), 60.0f);
  EXPECT_NEAR(owner->getPosition().magnitude(), 60.0f, 1e-3f);
  // A jump keeps the target: easing resumes from there.
  send(*owner, "onSetOrbitDistance", numbers(10.0f));
  // One second at 30 units a second takes 10 to 40, still short of the kept target of 60.
  frame(1.0f);
  EXPECT_EQ(orbiting->getOrbitDistance(), 40.0f);
}

TEST_F(CornerNoteTest, EasesTheOrbitSpeedAndTurnsByIt) {
  ComponentCornerNote* orbiting = note();
  send(*owner, "onSetOrbitSpeedTarget", numbers(0.0f));
  EXPECT_EQ(ask(*owner, "onGetOrbitSpeedTarget"), 0.0f);
  const float speed = orbiting->getOrbitSpeed();
  const float angle = orbiting->getOrbitAngle();
  frame(1.0f);
  // The speed eases by 15 a second. Its size starts at about 20 or more, so this first step cannot
  // reach 0 and needs no clamp here.
  const float eased = speed > 0.0f ? speed - 15.0f : speed + 15.0f;
  EXPECT_FLOAT_EQ(orbiting->getOrbitSpeed(), eased);
  // The angle turns by the speed already eased. From angle 10 and speed -50 the speed becomes -35
  // and the angle 335; adding 360 keeps fmod from giving a negative result.
  EXPECT_NEAR(orbiting->getOrbitAngle(), std::fmod(angle + eased + 360.0f, 360.0f), 1e-3f);
  // At most 35 is left after the first second, and four more seconds can remove 60, so any
  // starting speed gets to 0.
  frames(4, 1.0f);
  EXPECT_EQ(orbiting->getOrbitSpeed(), 0.0f) << "no step passes the target";
}

TEST_F(CornerNoteTest, SpinsWrappedUntilStoppedThenRestsAtZero) {
  struct Case {
    const char* what;
    float rotation;
    float speed;
  };
  // +80 a second from 359 passes 360 in the next frame; a negative spin
  // rests once it drops below 0.
  const Case cases[] = {{"positive", 359.0f, 80.0f}, {"negative", 1.0f, -80.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComponentCornerNote* spinning = note();
    // A frame turns by 80 / 60, about 1.33: 359 wraps to about 0.33, and 1 wraps to about 359.67.
    spinning->setSpin(c.rotation, c.speed);
    frame();
    EXPECT_GE(spinning->getRotation(), 0.0f);
    EXPECT_LT(spinning->getRotation(), 360.0f) << "wrapped while spinning";
    // The frame above moved the rotation past the wrap, so the start is set again to make the next
    // frame cross it while stopping.
    spinning->setSpin(c.rotation, c.speed);
    // Empties the record, so that the four events compared below are those of the four frames
    // after the stop.
    heard->take();
    send(*owner, "onStopRotating");
    frame();
    frames(3);
    EXPECT_THAT(heard->take(), ElementsAre("onSetRotation 0", "onSetRotation 0", "onSetRotation 0",
                                           "onSetRotation 0"));
    EXPECT_EQ(spinning->getRotationSpeed(), 0.0f);
    destroy(owner);
  }
}

// Thirty frames at 80 a second add 40 degrees: 300 becomes 340, short of the full turn, so the
// speed must still be 80.
TEST_F(CornerNoteTest, AStoppingSpinFinishesItsTurnFirst) {
  ComponentCornerNote* spinning = note();
  spinning->setSpin(300.0f, 80.0f);
  send(*owner, "onStopRotating");
  frames(30);
  EXPECT_NEAR(spinning->getRotation(), 340.0f, 1e-3f);
  EXPECT_EQ(spinning->getRotationSpeed(), 80.0f);
}

}  // namespace
}  // namespace game_test
