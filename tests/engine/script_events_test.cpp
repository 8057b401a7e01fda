// Scripts reach the game components through the entity API: the words the
// engine's emitters mark are the ones the components read.
#include <gmock/gmock.h>

#include "game/laser.h"
#include "game/sight_line.h"
#include "game/touch_hum.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

class ScriptEventsTest : public GameWorld {};

TEST_F(ScriptEventsTest, ScriptsSendNamesEntitiesAndNumbers) {
  Vesk::Entity* eye = load(
      "<Entity name=\"eye\"><Components><SightLine/><Laser/><TouchHum/></Components></Entity>");
  Vesk::Entity* target = load("<Entity name=\"target\"/>");
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(target, nullptr);
  run("scene.eye:setInterest(scene.target)\n"
      "scene.eye:setSquareCount(2.9)\n"
      "scene.eye:setTarget('target')\n"
      "scene.eye:startHum('event:/game/hum')\n");
  EXPECT_EQ(componentOf<ComponentSightLine>(*eye)->getInterest(), target);
  EXPECT_EQ(componentOf<ComponentSightLine>(*eye)->getSquareCount(), 2u);
  EXPECT_EQ(componentOf<ComponentLaser>(*eye)->getTargetName(), "target");
  EXPECT_NE(componentOf<ComponentTouchHum>(*eye)->getHumInstance(), nullptr);
}

}  // namespace
}  // namespace game_test
