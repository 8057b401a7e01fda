#include <gmock/gmock.h>

#include <cmath>

#include "game/laser.h"
#include "game_world_fixture.h"
#include "world/entity_manager.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class LaserTest : public GameWorld {
 protected:
  // A beam at the origin with its sprite stand-in, loaded from the XML.
  ComponentLaser* beam(const std::string& xml, const Vector3& at = {}, bool hud = false) {
    owner = entity("beam", at, hud);
    sprite = &responder(*owner).actAsSprite();
    return add<ComponentLaser>("Laser", *owner, xml);
  }

  Vesk::Entity* owner = nullptr;
  Responder* sprite = nullptr;
};

TEST_F(LaserTest, LoadsTheTargetNameTheStartAndTheLastOffset) {
  ComponentLaser* laser = beam(
      "<Laser entity=\"eye\"><Vector x=\"1\" y=\"2\"/><Started>no matter</Started><Vector x=\"3\" z=\"4\"/></Laser>");
  EXPECT_EQ(laser->getTargetName(), "eye");
  EXPECT_TRUE(laser->isStarted());
  EXPECT_EQ(laser->getTargetOffset(), Vector3(3.0f, 0.0f, 4.0f));
  Vesk::Entity* plain = entity("plain");
  ComponentLaser* off = add<ComponentLaser>("Laser", *plain, "<Laser/>");
  EXPECT_FALSE(off->isStarted());
  EXPECT_TRUE(off->getTargetName().empty());
}

// Angles and scales by where the target lies from the beam's origin, in the
// world: the beam hangs down at 0 and turns counter-clockwise.
TEST_F(LaserTest, PointsAtItsTargetAndStretchesToTheDistance) {
  struct Case {
    Vector3 target;
    const char* rotation;
    const char* scale;
  };
  const Case cases[] = {
      {{64.0f, 0.0f, 0.0f}, "onSetRotation 90", "onSetScaleY 2"},  // to the right
      {{0.0f, -64.0f, 0.0f}, "onSetRotation 0", "onSetScaleY 2"},  // below
      {{0.0f, 32.0f, 0.0f}, "onSetRotation -180", "onSetScaleY 1"},  // above
      {{-16.0f, 0.0f, 0.0f}, "onSetRotation -90", "onSetScaleY 0.5"},
  };
  beam("<Laser entity=\"eye\"><Started/></Laser>");
  Vesk::Entity* eye = entity("eye");
  for (const Case& c : cases) {
    eye->setPosition(c.target, false);
    frame();
    EXPECT_THAT(sprite->take(), ElementsAre(c.rotation, c.scale)) << describe(c.target);
  }
}

// Where the beam points on the screen (x right, y down) at a rotation: the
// sprite hangs down the screen from its entity at 0 in either pass, and the
// drawing turns it counter-clockwise on the screen in the world (y up) and
// clockwise in the overlay (y down).
Vector3 beamOnScreen(float degrees, bool hud) {
  const float radians = degrees * 3.14159265f / 180.0f;
  return Vector3(hud ? -std::sin(radians) : std::sin(radians), std::cos(radians), 0.0f);
}

// A beam faces its target wherever the target lies about it, in the world and
// on the screen: the direction the rotation gives the beam on the screen is
// the direction to the target there.
TEST_F(LaserTest, FacesItsTargetInEveryQuadrantInTheWorldAndOnTheScreen) {
  struct Case {
    bool hud;
    Vector3 offset;  // the target from the beam, in the beam's own space
  };
  const Case cases[] = {
      {false, {30.0f, 40.0f, 0.0f}},  {false, {-30.0f, 40.0f, 0.0f}}, {false, {-30.0f, -40.0f, 0.0f}},
      {false, {30.0f, -40.0f, 0.0f}}, {true, {30.0f, 40.0f, 0.0f}},   {true, {-30.0f, 40.0f, 0.0f}},
      {true, {-30.0f, -40.0f, 0.0f}}, {true, {30.0f, -40.0f, 0.0f}},
  };
  const Vector3 origin(20.0f, 10.0f, 0.0f);
  for (const Case& c : cases) {
    beam("<Laser entity=\"eye\"><Started/></Laser>", origin, c.hud);
    entity("eye", origin + c.offset, c.hud);
    frame();
    const Vector3 toward = beamOnScreen(sprite->lastNumber("onSetRotation"), c.hud);
    const Vector3 target = Vector3(c.offset.x, c.hud ? c.offset.y : -c.offset.y, 0.0f) * (1.0f / 50.0f);
    EXPECT_NEAR(toward.x, target.x, 1e-5f) << (c.hud ? "HUD " : "world ") << describe(c.offset);
    EXPECT_NEAR(toward.y, target.y, 1e-5f) << (c.hud ? "HUD " : "world ") << describe(c.offset);
    EXPECT_FLOAT_EQ(sprite->lastNumber("onSetScaleY"), 50.0f / 32.0f);
    destroy(owner);
    destroy(Vesk::EntityManager::getSingleton()->findEntity("eye"));
  }
}

TEST_F(LaserTest, AnUnknownTargetSendsNothingAndIsLookedUpEveryFrame) {
  ComponentLaser* laser = beam("<Laser entity=\"eye\"><Started/></Laser>");
  frames(3);
  EXPECT_TRUE(sprite->lines().empty());
  Vesk::Entity* eye = entity("eye", Vector3(0.0f, -64.0f, 0.0f));
  frame();
  EXPECT_EQ(laser->getTarget(), eye);
  EXPECT_THAT(sprite->take(), ElementsAre("onSetRotation 0", "onSetScaleY 2"));
}

// The beam holds its target weakly: a destroyed target is never touched and
// a new entity of the name is found.
TEST_F(LaserTest, ADestroyedTargetIsDroppedAndTheNameFoundAgain) {
  ComponentLaser* laser = beam("<Laser entity=\"eye\"><Started/></Laser>");
  Vesk::Entity* eye = entity("eye", Vector3(64.0f, 0.0f, 0.0f));
  frame();
  sprite->take();
  destroy(eye);
  EXPECT_EQ(laser->getTarget(), nullptr);
  frame();
  EXPECT_TRUE(sprite->take().empty());
  entity("eye", Vector3(0.0f, 32.0f, 0.0f));
  frame();
  EXPECT_THAT(sprite->take(), ElementsAre("onSetRotation -180", "onSetScaleY 1"));
}

TEST_F(LaserTest, ScriptsMoveTheTargetAndTheAimAndSwitchTheBeam) {
  ComponentLaser* laser = beam("<Laser entity=\"eye\"><Vector x=\"5\"/></Laser>");
  entity("eye", Vector3(64.0f, 0.0f, 0.0f));
  entity("tail", Vector3(0.0f, -60.0f, 0.0f));
  frame();
  EXPECT_TRUE(sprite->lines().empty());  // not started
  send(*owner, "onStartLaser");
  // A name only keeps the old offset.
  std::string tail = "tail";
  send(*owner, "onSetTarget", pointing(&tail));
  EXPECT_EQ(laser->getTargetOffset(), Vector3(5.0f, 0.0f, 0.0f));
  Vector3 down(0.0f, -4.0f, 0.0f);
  send(*owner, "onSetTarget", pointing(&tail, &down));
  frame();
  EXPECT_THAT(sprite->take(), ElementsAre("onSetRotation 0", "onSetScaleY 2"));
  Vector3 right(64.0f, 60.0f, 0.0f);
  send(*owner, "onSetTargetOffset", pointing(&right));
  const Vesk::Event answered = send(*owner, "onGetTargetOffset");
  ASSERT_NE(answered.answered<Vector3>(), nullptr);
  EXPECT_EQ(*answered.answered<Vector3>(), right);
  frame();
  EXPECT_THAT(sprite->take(), ElementsAre("onSetRotation 90", "onSetScaleY 2"));
  send(*owner, "onStopLaser");
  frame();
  EXPECT_TRUE(sprite->take().empty());
  // A number where a name or offset belongs changes nothing.
  send(*owner, "onSetTarget", numbers(1.0f, 2.0f));
  EXPECT_EQ(laser->getTargetName(), "tail");
  EXPECT_EQ(laser->getTargetOffset(), right);
}

// A HUD beam aims at a world target where it shows on the screen, a world
// beam at a HUD target where it lies in the world.
TEST_F(LaserTest, BeamsAimAcrossSpaces) {
  camera(Vector3(50.0f, 30.0f, 0.0f));
  const Vector3 eyeAt(100.0f, 144.0f, 0.0f);
  entity("eye", eyeAt);
  beam("<Laser entity=\"eye\"><Started/></Laser>", onScreen(eyeAt) + Vector3(0.0f, 64.0f, 0.0f), true);
  frame();
  EXPECT_THAT(sprite->take(), ElementsAre("onSetRotation -180", "onSetScaleY 2"));

  Vesk::Entity* world = entity("world", Vector3(0.0f, 0.0f, 0.0f));
  Responder& look = responder(*world).actAsSprite();
  add("Laser", *world, "<Laser entity=\"panel\"><Started/></Laser>");
  entity("panel", onScreen(Vector3(0.0f, 64.0f, 0.0f)), true);
  frame();
  EXPECT_NEAR(look.lastNumber("onSetScaleY"), 2.0f, 1e-4f);
  EXPECT_NEAR(look.lastNumber("onSetRotation"), -180.0f, 1e-2f);
}

}  // namespace
}  // namespace game_test
