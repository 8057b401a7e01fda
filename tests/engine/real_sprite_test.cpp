// The game components against the engine's real sprite component rather
// than a stand-in: what they send is what the sprite takes.
#include <gmock/gmock.h>

#include "components/sprite_component.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using Vesk::Platform::TouchPhase;
using Vesk::Vector3;

class RealSpriteTest : public GameWorld {};

TEST_F(RealSpriteTest, TheLaserTurnsAndStretchesTheSprite) {
  Vesk::Entity* beam = entity("beam");
  auto* sprite = add<Vesk::ComponentSprite>("Sprite", *beam, "<Sprite/>");
  add("Laser", *beam, "<Laser entity=\"eye\"><Started/></Laser>");
  entity("eye", Vector3(64.0f, 0.0f, 0.0f));
  frame();
  EXPECT_NEAR(ask(*beam, "onGetRotation"), -90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(sprite->getScale().y, 2.0f);
  EXPECT_FLOAT_EQ(sprite->getScale().x, 1.0f);
}

TEST_F(RealSpriteTest, TheFingerShadowFadesAndScalesTheSprite) {
  Vesk::Entity* shadow = entity("shadow");
  auto* sprite = add<Vesk::ComponentSprite>("Sprite", *shadow, "<Sprite/>");
  add("FingerShadow", *shadow);
  touch(TouchPhase::Began, 160.0f, 240.0f);
  passTime(2.5);
  frame(0.0f);
  EXPECT_NEAR(sprite->getAlpha(), 0.3f, 1.0f / 255.0f);
  EXPECT_EQ(sprite->getScale(), Vector3(1.2f, 1.2f, 1.2f));
}

}  // namespace
}  // namespace game_test
