// The game components against the engine's real sprite component rather
// than a stand-in: what they send is what the sprite takes.
#include <gmock/gmock.h>

#include <string>

#include "components/sprite_component.h"
#include "game_world_fixture.h"
#include "sprite_writer.h"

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
  EXPECT_NEAR(ask(*beam, "onGetRotation"), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(sprite->getScale().y, 2.0f);
  EXPECT_FLOAT_EQ(sprite->getScale().x, 1.0f);
}

// The beam as the player sees it: a red beam sprite hanging down from its
// entity, as the demo's does, turned and stretched by the laser and drawn by
// the engine's frame, reaches its target wherever that lies about it, in the
// world and on the screen, and shows nothing on the far side.
TEST_F(RealSpriteTest, TheLaserDrawsTheBeamOntoItsTarget) {
  Vesk::Tools::SpriteSheetDescription sheet;
  std::string error;
  ASSERT_TRUE(Vesk::Tools::parseSpriteDescription(
      "sheet 4 32\nanimation shine\nframe 1000 offset -2 0 rect 0 0 4 32 fill 255 0 0 255\n", sheet, error))
      << error;
  root.makeFolder("bundle/sprites");
  ASSERT_TRUE(Vesk::Tools::writeSprite(sheet, root.pathOf("bundle/sprites/beam"), false, error)) << error;
  camera(Vector3());  // the world's origin at the screen's centre, (160, 240)
  const Vector3 centre(160.0f, 240.0f, 0.0f);
  struct Case {
    bool hud;
    Vector3 offset;  // the target from the beam on the screen: x right, y down
  };
  const Case cases[] = {
      {false, {60.0f, -80.0f, 0.0f}}, {false, {-60.0f, -80.0f, 0.0f}}, {false, {-60.0f, 80.0f, 0.0f}},
      {false, {60.0f, 80.0f, 0.0f}},  {true, {60.0f, -80.0f, 0.0f}},   {true, {-60.0f, -80.0f, 0.0f}},
      {true, {-60.0f, 80.0f, 0.0f}},  {true, {60.0f, 80.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.hud ? "HUD, " : "world, ") + describe(c.offset);
    const Vector3 at = c.hud ? centre : Vector3();
    const Vector3 inOwnSpace = c.hud ? c.offset : Vector3(c.offset.x, -c.offset.y, 0.0f);
    Vesk::Entity* beam = entity("beam", at, c.hud);
    add("Sprite", *beam, "<Sprite><Type>beam</Type><State>shine</State></Sprite>");
    add("Laser", *beam, "<Laser entity=\"eye\"><Started/></Laser>");
    Vesk::Entity* eye = entity("eye", at + inOwnSpace, c.hud);
    tick();
    const Vesk::Colour near = pixel(static_cast<int32_t>(centre.x + c.offset.x * 0.75f),
                                    static_cast<int32_t>(centre.y + c.offset.y * 0.75f));
    const Vesk::Colour behind = pixel(static_cast<int32_t>(centre.x - c.offset.x * 0.75f),
                                      static_cast<int32_t>(centre.y - c.offset.y * 0.75f));
    EXPECT_EQ(near.r, 255) << where;
    EXPECT_EQ(near.g, 0) << where;
    EXPECT_NE(behind.r, 255) << where;
    destroy(beam);
    destroy(eye);
  }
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
