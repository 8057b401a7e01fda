/*
 * Checks how ComponentFollow moves an entity after another entity or a touch, and how
 * ComponentRotationFollower turns one by gravity, a spin, a target angle or another entity's
 * rotation. The tests build a component from XML text, steer it with events and run frames, then
 * read the entity's position or what a listening Rotation was sent. PositionChanges counts the
 * notices a move gives, which shows whether the axes moved together or one by one. Listeners have
 * to be connected before the frames they watch, since they hear nothing sent earlier.
 */
#include "components/follow_component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/camera_component.h"
#include "components/rotation_follower.h"
#include "core/maths.h"
#include "walker_fixture.h"

namespace {

using Vesk::ComponentFollow;
using Vesk::ComponentRotationFollower;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;
using testing::ElementsAre;

// Counts an entity's "onPositionChanged".
struct PositionChanges {
  // The signal is given this object's address, so the counter has to stay in place while the
  // entity emits.
  void listen(Entity& entity) {
    connection.connect(Vesk::EventManager::getSingleton()->getObjectSignal(&entity, "onPositionChanged"), this,
                       &PositionChanges::heard);
  }
  void heard(void*) { ++count; }
  int count = 0;
  Vesk::TConnection<PositionChanges> connection;
};

// Stands in for an entity's sprite: keeps the rotation it is sent and answers
// "onGetRotation" with it.
struct Rotation {
  void listen(Entity& entity) {
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    set.connect(events->getObjectSignal(&entity, "onSetRotation"), this, &Rotation::onSet);
    get.connect(events->getObjectSignal(&entity, "onGetRotation"), this, &Rotation::onGet);
  }
  void onSet(void* data) {
    degrees = Vesk::wordToFloat(static_cast<Event*>(data)->data1);
    sent.push_back(degrees);
  }
  void onGet(void* data) { static_cast<Event*>(data)->answer(Vesk::floatToWord(degrees)); }
  float degrees = 0.0f;
  // Each rotation in order of arrival, so a test can tell "nothing was sent" from "the same angle
  // was sent again", which degrees alone can't show.
  std::vector<float> sent;
  Vesk::TConnection<Rotation> set;
  Vesk::TConnection<Rotation> get;
};

class Followers : public WalkerWorld {
 protected:
  // The entity is named "follower", by which the tests find it again when they need the entity and
  // not the component.
  ComponentFollow* follower(const std::string& element, float x = 0, float y = 0, float z = 0, bool hud = false) {
    return componentOf<ComponentFollow>(entityWith("follower", element, x, y, z, hud));
  }
};

TEST(FollowAxes, LettersAnywhereInTheTextChooseTheAxes) {
  // Each letter found sets one bit: x is 1, y is 2, z is 4, so "zx" gives 5. A repeated letter
  // adds nothing ("x x" is 1), capitals don't count, and "zed" gives 4 because its z is enough.
  const std::pair<const char*, int32_t> cases[] = {{"xyz", 7}, {"zx", 5}, {"y", 2}, {"", 0}, {"abc", 0},
                                                   {"x x", 1}, {"XZ", 0}, {"zed", 4}};
  for (const auto& [text, mask] : cases) EXPECT_EQ(ComponentFollow::axesOf(text), mask) << text;
}

TEST_F(Followers, TheElementGivesTargetAxesPointerStartAndOffset) {
  struct Case {
    const char* element;
    const char* target;
    int32_t axes, pointer;
    bool started;
    Vector3 offset;
  };
  // A pointer of -1 means no touch is followed. A Pointer child without an index means touch 0, an
  // index that is no number gives -1, and a named entity wins over the Pointer child. Of two
  // Vector children the last replaces the first whole: the offset is 0, 0, 3 and not 1, 2, 3.
  const Case cases[] = {
      {"<Follow/>", "", 7, -1, false, {}},
      {"<Follow entity=\"hero\" only=\"zx\"><Started/></Follow>", "hero", 5, -1, true, {}},
      {"<Follow only=\"\"/>", "", 0, -1, false, {}},
      {"<Follow><Pointer/></Follow>", "", 7, 0, false, {}},
      {"<Follow><Pointer index=\"1\"/></Follow>", "", 7, 1, false, {}},
      {"<Follow><Pointer index=\"one\"/></Follow>", "", 7, -1, false, {}},
      {"<Follow entity=\"hero\"><Pointer index=\"1\"/></Follow>", "hero", 7, -1, false, {}},
      {"<Follow><Vector x=\"1\" y=\"2\"/><Vector z=\"3\"/></Follow>", "", 7, -1, false, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    const ComponentFollow* f = follower(c.element);
    ASSERT_NE(f, nullptr) << c.element;
    EXPECT_EQ(f->getTargetName(), c.target) << c.element;
    EXPECT_EQ(f->getAxes(), c.axes) << c.element;
    EXPECT_EQ(f->getPointer(), c.pointer) << c.element;
    EXPECT_EQ(f->isStarted(), c.started) << c.element;
    EXPECT_EQ(f->getOffset(), c.offset) << c.element;
    // Removes this row's "follower" so the next row starts in an empty world; f must not be used
    // after this.
    entities->clear();
  }
}

TEST_F(Followers, ChosenAxesMoveOneAtATimeWithANoticeEach) {
  Entity* leader = entityWith("leader", "", 10, 20, 30);
  follower("<Follow entity=\"leader\" only=\"xz\"><Started/></Follow>");
  Entity* own = entities->findEntity("follower");
  PositionChanges changes;
  changes.listen(*own);
  frames(1);
  EXPECT_EQ(own->getPosition(), Vector3(10.0f, 0.0f, 30.0f));
  // One notice for x and one for z. The leader's y of 20 is left out, so the follower's y stays 0.
  EXPECT_EQ(changes.count, 2);
  frames(1);
  EXPECT_EQ(changes.count, 2);  // already there
  // x and y of the leader change, but y isn't followed and z is already right, so only x gives a
  // notice: 2 + 1 = 3.
  leader->setPosition(Vector3(11.0f, 25.0f, 30.0f));
  frames(1);
  EXPECT_EQ(own->getPosition(), Vector3(11.0f, 0.0f, 30.0f));
  EXPECT_EQ(changes.count, 3);
}

TEST_F(Followers, AllAxesMoveTogetherWithOneNoticeAndTheOffsetAnswers) {
  Entity* leader = entityWith("leader", "", 10, 20, 30);
  follower("<Follow entity=\"leader\"><Vector x=\"1\" y=\"2\"/></Follow>");
  Entity* own = entities->findEntity("follower");
  PositionChanges changes;
  changes.listen(*own);
  frames(1);
  EXPECT_EQ(changes.count, 0);  // not started
  ask(own, "onStartFollow");
  // The first frame moves it to 10 + 1, 20 + 2, 30 with one notice; the second finds it in place
  // and must add none.
  frames(2);
  EXPECT_EQ(own->getPosition(), Vector3(11.0f, 22.0f, 30.0f));
  EXPECT_EQ(changes.count, 1);
  // What the game components rely on: the offset's address, a new offset, a
  // new target.
  Event question;
  own->emit("onGetFollowOffset", &question);
  ASSERT_TRUE(question.isAnswered());
  // The answer is the address of the component's own offset, not a copy: after "onSetFollowOffset"
  // the same pointer reads the new value.
  Vector3* offset = question.answered<Vector3>();
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(*offset, Vector3(1.0f, 2.0f, 0.0f));
  Vector3 moved(0.0f, -5.0f, 0.0f);
  sendPointer(own, "onSetFollowOffset", &moved);
  EXPECT_EQ(*offset, moved);
  entityWith("other", "", 100, 100, 0);
  std::string name = "other";
  Vector3 near(1.0f, 1.0f, 1.0f);
  sendPointer<void>(own, "onSetFollow", nullptr);  // neither word: nothing changes
  EXPECT_EQ(*offset, moved);
  Event follow;
  // The first word names the new target and the second gives the new offset. The target at 100,
  // 100, 0 plus 1, 1, 1 gives the 101, 101, 1 expected below.
  follow.setPointer(Event::DATA1, &name);
  follow.setPointer(Event::DATA2, &near);
  own->emit("onSetFollow", &follow);
  frames(1);
  EXPECT_EQ(own->getPosition(), Vector3(101.0f, 101.0f, 1.0f));
  leader->setPosition(Vector3());
  ask(own, "onStopFollow");
  // Still following, it would go to 7 + 1 = 8 on each axis; stopped, it keeps its last place.
  entities->findEntity("other")->setPosition(Vector3(7.0f, 7.0f, 7.0f));
  frames(1);
  EXPECT_EQ(own->getPosition(), Vector3(101.0f, 101.0f, 1.0f));
}

TEST_F(Followers, AHudFollowerStaysOverAWorldTargetAsTheCameraMoves) {
  entityWith("leader", "", 10, 20, 0);
  Entity* camera = entityWith("camera", "<Camera/>", 0, 0, 0);
  ask(camera, "onSetCurrentCamera");
  follower("<Follow entity=\"leader\"><Started/><Vector x=\"0\" y=\"5\"/></Follow>", 0, 0, 0, true);
  Entity* own = entities->findEntity("follower");
  for (const Vector3 at : {Vector3(0, 0, 0), Vector3(40, -30, 0), Vector3(-100, 200, 0)}) {
    camera->setPosition(at);
    frames(1);
    // The offset is added in world space, 20 + 5 = 25, and the sum is then turned into screen
    // coordinates. worldToScreen() changes its argument in place and depends on the camera, so the
    // expected point is worked out afresh for each camera position.
    Vector3 expected(10.0f, 25.0f, 0.0f);
    entities->worldToScreen(expected);
    EXPECT_EQ(own->getPosition(), expected) << at.x << ", " << at.y;
  }
}

TEST_F(Followers, ATouchIsFollowedInWorldSpaceAndANewNameDoesNotStopIt) {
  follower("<Follow><Pointer/><Started/><Vector x=\"1\"/></Follow>");
  Entity* own = entities->findEntity("follower");
  input->getControllerPosition(0) = Vector3(50.0f, 60.0f, 0.0f);
  frames(1, 0);
  EXPECT_EQ(own->getPosition(), Vector3(51.0f, 60.0f, 0.0f));  // no camera: the world is the screen
  entityWith("leader", "", 300, 300, 0);
  std::string name = "leader";
  // The touch goes on leading: 70 + 1 = 71 for x. Had the name taken over, the follower would be
  // at 301, 300.
  sendPointer(own, "onSetFollow", &name);
  input->getControllerPosition(0) = Vector3(70.0f, 80.0f, 0.0f);
  frames(1, 0);
  EXPECT_EQ(own->getPosition(), Vector3(71.0f, 80.0f, 0.0f));
}

TEST_F(Followers, AFollowerOfADestroyedEntityStopsUntilGivenANewName) {
  Entity* leader = entityWith("leader", "", 10, 20, 30);
  follower("<Follow entity=\"leader\"><Started/></Follow>");
  Entity* own = entities->findEntity("follower");
  frames(1);
  quietly([&] { entities->destroyEntity(leader); });
  entityWith("leader", "", 99, 99, 99);  // the same name again: not looked up by itself
  frames(2);
  EXPECT_EQ(own->getPosition(), Vector3(10.0f, 20.0f, 30.0f));
  // The target is cleared when its entity is destroyed, so the follower holds no pointer to a dead
  // entity and just stays where it was.
  EXPECT_EQ(componentOf<ComponentFollow>(own)->getTarget(), nullptr);
  std::string name = "leader";
  sendPointer(own, "onSetFollow", &name);
  frames(1);
  EXPECT_EQ(own->getPosition(), Vector3(99.0f, 99.0f, 99.0f));
}

// "onSetFollowFlags" chooses the axes again as the "only" letters do; a
// number where the text belongs changes nothing.
TEST_F(Followers, FollowFlagsChooseTheAxesAnew) {
  Entity* leader = entityWith("leader", "", 10, 20, 30);
  follower("<Follow entity=\"leader\"><Started/></Follow>");
  Entity* own = entities->findEntity("follower");
  PositionChanges changes;
  changes.listen(*own);
  struct Step {
    const char* flags;  // null: data1 a number
    Vector3 leaderAt;
    Vector3 expected;
    int notices;  // "onPositionChanged" in the frame
  };
  // The rows build on each other, since an axis that isn't chosen keeps the value an earlier row
  // gave it. The follower starts at 0, 0, 0; "y" brings it to 0, 20, 0, and "zx" then gives 11,
  // 20, 31, with y still 20 though the leader is at 21. Text without x, y or z chooses no axis at
  // all.
  const Step steps[] = {
      {"y", {10, 20, 30}, {0, 20, 0}, 1},
      {"zx", {11, 21, 31}, {11, 20, 31}, 2},
      {nullptr, {12, 22, 32}, {12, 20, 32}, 2},  // still x and z
      {"", {13, 23, 33}, {12, 20, 32}, 0},
      {"q", {14, 24, 34}, {12, 20, 32}, 0},
      {"xyz", {15, 25, 35}, {15, 25, 35}, 1},  // all three: one notice
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.flags != nullptr ? step.flags : "a number");
    if (step.flags != nullptr) {
      std::string flags = step.flags;
      sendPointer(own, "onSetFollowFlags", &flags);
    } else {
      ask(own, "onSetFollowFlags", 1.0f);
    }
    leader->setPosition(step.leaderAt);
    // Reset after the flags and the leader's move, so the count holds the notices of the coming
    // frame alone.
    changes.count = 0;
    frames(1);
    EXPECT_EQ(own->getPosition(), step.expected);
    EXPECT_EQ(changes.count, step.notices);
  }
}

class RotationFollowers : public WalkerWorld {
 protected:
  // Builds a follower on a new entity "rotator". The rotation listens before the component is
  // attached, so it misses nothing the component sends. The entity owns the component from
  // addComponent() on; the returned pointer lasts as long as the entity does.
  ComponentRotationFollower* rotator(const std::string& children, const std::string& attributes = "") {
    Entity* entity = entities->createEntity("rotator");
    rotation.listen(*entity);
    TiXmlDocument document;
    document.Parse(("<RotationFollower " + attributes + ">" + children + "</RotationFollower>").c_str());
    auto component = std::make_unique<ComponentRotationFollower>();
    component->load(*document.RootElement());
    ComponentRotationFollower* made = component.get();
    entity->addComponent(std::move(component));
    owner = entity;
    return made;
  }
  // A tilt of degrees in the screen's plane, fed until the low-pass settles.
  void tilt(float degrees) {
    Vector3 sample;
    sample.fromDegrees(degrees);
    for (int i = 0; i < 200; ++i) input->onAccelerometer(sample);
  }

  Rotation rotation;
  Entity* owner = nullptr;
};

TEST_F(RotationFollowers, TheElementGivesItsSettings) {
  // "x" is no number, so the constant rotation reads as 0. Unlike ComponentFollow, which waits for
  // a Started child or "onStartFollow", this component is started without being told.
  const ComponentRotationFollower* r =
      rotator("<Speed>45</Speed><Offset>90</Offset><ConstantRotation>x</ConstantRotation><FollowGravity/>"
              "<InventoryTilt/>",
              "entity=\"hero\"");
  EXPECT_EQ(r->getSpeed(), 45.0f);
  EXPECT_EQ(r->getOffset(), 90.0f);
  EXPECT_EQ(r->getConstantRotation(), 0.0f);
  EXPECT_TRUE(r->isFollowingGravity());
  EXPECT_TRUE(r->hasInventoryTilt());
  EXPECT_EQ(r->getTargetName(), "hero");
  EXPECT_TRUE(r->isStarted());
}

TEST_F(RotationFollowers, TheTargetAngleIsClampedUnlessAskedNotTo) {
  const ComponentRotationFollower* r = rotator("");
  // With a second number of 0 the angle is held within 1 to 359: 0 becomes 1, and 400 becomes 359,
  // not the 40 that wrapping would give. With 1 it is stored as sent, even -5.
  const std::tuple<float, float, float> cases[] = {{0, 0, 1}, {400, 0, 359}, {180, 0, 180}, {400, 1, 400}, {-5, 1, -5}};
  for (const auto& [angle, unclamped, stored] : cases) {
    ask(owner, "onSetTargetRotation", angle, unclamped);
    EXPECT_EQ(r->getTargetRotation(), stored) << angle;
  }
}

TEST_F(RotationFollowers, GravityWithInventoryTiltSendsMinusNinetyMinusTheAngle) {
  rotator("<FollowGravity/><InventoryTilt/><Offset>10</Offset>");
  tilt(20.0f);
  // The settled angle is read back and used for the exact comparison, because the filter only
  // comes near 20.
  const float gravity = input->getGravityAngle();
  ASSERT_NEAR(gravity, 20.0f, 0.01f);
  takeNotices();
  frames(1);
  // The offset is added first: 20 + 10 = 30. The sprite gets -90 - 30 = -120, which wraps to 240,
  // while the notice carries the 30 from before the inventory tilt.
  const float applied = Vesk::wrapAngle(gravity + 10.0f);
  EXPECT_EQ(rotation.degrees, Vesk::wrapAngle(-90.0f - applied));
  EXPECT_NEAR(rotation.degrees, 240.0f, 0.01f);  // -90 - 30, wrapped
  const std::vector<std::string> notices = takeNotices({"onRotationFollow"});
  ASSERT_EQ(notices.size(), 1u);
  // The angle is the text after the last space of the notice line.
  EXPECT_NEAR(std::stof(notices[0].substr(notices[0].rfind(' ') + 1)), 30.0f, 0.01f);
}

TEST_F(RotationFollowers, ASpinTurnsBySpeedTimesRateWithoutNotices) {
  rotator("<Speed>45</Speed><ConstantRotation>2</ConstantRotation>");
  frames(1);
  // Measured after one frame, so that the entity has been sent a first angle. From there a speed
  // of 45 times a rate of 2 makes 90 degrees in the second that 20 frames last.
  const float start = rotation.degrees;
  takeNotices();
  frames(20);  // one second
  EXPECT_NEAR(rotation.degrees - start, 90.0f, 1e-3f);
  EXPECT_THAT(takeNotices({"onRotationFollow"}), testing::IsEmpty());
}

TEST_F(RotationFollowers, WithoutSpeedTheSpinAndTheTargetAngleDoNothing) {
  rotator("<ConstantRotation>2</ConstantRotation>");
  ask(owner, "onSetTargetRotation", 90.0f);
  frames(5);
  ask(owner, "onShouldRotateConstant", 0.0f);
  frames(5);
  EXPECT_TRUE(rotation.sent.empty());
}

// The target-angle step measures from 0, not from the entity's rotation: with
// a step S it sends S plus the nearer distance to the target (0 with the
// constant-rotation flag), or the target itself once within S of 0.
TEST_F(RotationFollowers, TheTargetAngleStepFollowsItsRule) {
  rotator("<Speed>45</Speed>");
  frames(1);
  struct Case {
    float target;
    bool flag;
    float sent;
  };
  // One frame's turn: 45 degrees a second for 0.05 s is 2.25.
  const float s = 45.0f * 0.05f;
  // For 90 it sends 90 + 2.25 = 92.25. For 270 the nearer way is 90 degrees backwards, so it sends
  // 360 - 92.25 = 267.75. With the flag only the step is left, 2.25 or 357.75. The targets 1 and
  // 359 lie within 2.25 of 0 and are sent as they are.
  const Case cases[] = {{90, false, 90 + s}, {270, false, 360 - (90 + s)}, {90, true, s}, {270, true, 360 - s},
                        {1, false, 1},       {359, false, 359}};
  for (const Case& c : cases) {
    ask(owner, "onSetTargetRotation", c.target);
    ask(owner, "onSetConstantRotation", c.flag ? 1.0f : 0.0f);
    frames(1);
    EXPECT_NEAR(rotation.degrees, c.sent, 1e-3f) << c.target << (c.flag ? " flagged" : "");
  }
}

// "onShouldFollowGravity" turns the tilt on and off (any word but 0 is on);
// off, the target angle takes over.
TEST_F(RotationFollowers, GravityIsFollowedWhileAskedTo) {
  rotator("<Speed>45</Speed>");
  tilt(20.0f);
  const float gravity = input->getGravityAngle();
  ASSERT_NEAR(gravity, 20.0f, 0.01f);
  ask(owner, "onSetTargetRotation", 90.0f);
  const float s = 45.0f * 0.05f;
  struct Step {
    const char* what;
    // Kept as a raw word because negative zero equals 0 as a number but has its sign bit set, and
    // the switch looks at the bits.
    uint64_t word;  // data1
    float sent;
  };
  const Step steps[] = {
      {"off", 0, 90.0f + s},
      {"on", Vesk::floatToWord(1.0f), gravity},
      {"negative zero is not 0", Vesk::floatToWord(-0.0f), gravity},
      {"off again", 0, 90.0f + s},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Event record;
    record.data1 = step.word;
    quietly([&] { owner->emit("onShouldFollowGravity", &record); });
    // Set again after every switch, so the "off" rows can expect 90 + 2.25 = 92.25 whatever
    // following gravity did to the target angle.
    ask(owner, "onSetTargetRotation", 90.0f);
    frames(1);
    EXPECT_NEAR(rotation.degrees, step.sent, 1e-3f);
  }
}

// Stopped, a rotation follower sends nothing and tells nothing, whatever its
// mode; started again it goes on.
TEST_F(RotationFollowers, StoppedItSendsNothingUntilStartedAgain) {
  struct Mode {
    const char* children;
    bool notices;
  };
  // A spin turns the entity without "onRotationFollow"; gravity and the target angle give one
  // notice a frame.
  const Mode modes[] = {{"<FollowGravity/>", true},
                        {"<Speed>45</Speed><ConstantRotation>2</ConstantRotation>", false},
                        {"<Speed>45</Speed>", true}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.children);
    const ComponentRotationFollower* r = rotator(mode.children);
    ask(owner, "onStopRotationFollower");
    EXPECT_FALSE(r->isStarted());
    takeNotices();
    frames(3);
    EXPECT_TRUE(rotation.sent.empty());
    EXPECT_THAT(takeNotices({"onRotationFollow"}), testing::IsEmpty());
    ask(owner, "onStartRotationFollower");
    frames(1);
    EXPECT_EQ(rotation.sent.size(), 1u);
    EXPECT_EQ(takeNotices({"onRotationFollow"}).size(), mode.notices ? 1u : 0u);
    // All modes share one Rotation and the entity name "rotator", so the old entity and the angles
    // it was sent must go before the next mode is built.
    quietly([&] { entities->destroyEntity(owner); });
    rotation.sent.clear();
  }
}

TEST_F(RotationFollowers, ATargetsRotationIsCopiedUntilItIsDestroyed) {
  Entity* leader = entities->createEntity("leader");
  Rotation leaderRotation;
  leaderRotation.listen(*leader);
  leaderRotation.degrees = 33.0f;
  // Speed and spin are set as well, to show that a target comes first: the angle sent is the
  // leader's 33, with no turn added.
  rotator("<Speed>45</Speed><ConstantRotation>2</ConstantRotation>", "entity=\"leader\"");
  takeNotices();
  frames(1);
  EXPECT_EQ(rotation.degrees, 33.0f);
  EXPECT_THAT(takeNotices({"onRotationFollow"}), ElementsAre("rotator onRotationFollow 33"));
  quietly([&] { entities->destroyEntity(leader); });
  const std::size_t sent = rotation.sent.size();
  frames(3);
  EXPECT_EQ(rotation.sent.size(), sent);  // neither copied nor spun
}

}  // namespace
