#include <gmock/gmock.h>

#include "components/sprite_component.h"
#include "game/mirror.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using Vesk::Vector3;

class MirrorTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    run("function setupObject(kind, name, at) recordCall('setupObject', 4, kind, name, at.x, at.y) end");
  }

  // The reflected "duck" at the position and its reflection with a mirror
  // of that XML; both carry the engine's sprite component.
  ComponentMirror* mirror(const std::string& xml, const Vector3& duckAt, bool hud = false) {
    duck = entity("duck", duckAt, hud);
    duckSprite = add<Vesk::ComponentSprite>("Sprite", *duck, "<Sprite/>");
    duckSprite->setScale(Vector3(2.0f, 3.0f, 1.0f));
    reflection = entity("reflection", {}, hud);
    ownSprite = add<Vesk::ComponentSprite>("Sprite", *reflection, "<Sprite/>");
    follow = &responder(*reflection).actAsFollow();
    return add<ComponentMirror>("Mirror", *reflection, xml);
  }

  Vesk::Entity* duck = nullptr;
  Vesk::Entity* reflection = nullptr;
  Vesk::ComponentSprite* duckSprite = nullptr;
  Vesk::ComponentSprite* ownSprite = nullptr;
  Responder* follow = nullptr;
};

constexpr const char* kWater =
    "<Mirror entity=\"duck\"><Position><Vector y=\"100\"/></Position><Splash>Ripple</Splash></Mirror>";

TEST_F(MirrorTest, LoadsItsSettings) {
  ComponentMirror* plain = mirror("<Mirror entity=\"duck\"/>", {});
  EXPECT_EQ(plain->getSplashEmitter(), "Splash");
  EXPECT_TRUE(plain->isHorizontal());
  EXPECT_FALSE(plain->splashes());
  EXPECT_FALSE(plain->isRelative());
  Vesk::Entity* other = entity("other");
  auto* full = add<ComponentMirror>(
      "Mirror", *other, "<Mirror><Vertical/><Relative/><Splash/><Position><Vector x=\"7\"/></Position></Mirror>");
  EXPECT_FALSE(full->isHorizontal());
  EXPECT_TRUE(full->isRelative());
  EXPECT_TRUE(full->splashes());
  EXPECT_EQ(full->getSplashEmitter(), "Splash");
  EXPECT_EQ(full->getMirrorLine(), Vector3(7.0f, 0.0f, 0.0f));
}

// The offset puts the reflection at the mirror image about the line: the
// follow component adds it to the reflected entity's position.
TEST_F(MirrorTest, ReflectsAboutTheLine) {
  struct Case {
    const char* what;
    const char* xml;
    bool hud;
    Vector3 offset;
    Vector3 scale;
  };
  const Case cases[] = {
      {"horizontal", "<Mirror entity=\"duck\"><Position><Vector y=\"100\"/></Position></Mirror>", false,
       {0.0f, -60.0f, 0.0f}, {2.0f, -3.0f, 1.0f}},
      {"relative", "<Mirror entity=\"duck\"><Relative/><Position><Vector y=\"100\"/></Position></Mirror>", false,
       {}, {2.0f, -3.0f, 1.0f}},
      {"vertical", "<Mirror entity=\"duck\"><Vertical/><Position><Vector x=\"20\"/></Position></Mirror>", false,
       {-20.0f, 0.0f, 0.0f}, {-2.0f, 3.0f, 1.0f}},
      {"vertical on the HUD", "<Mirror entity=\"duck\"><Vertical/><Position><Vector x=\"20\"/></Position></Mirror>",
       true, {-20.0f, 0.0f, 0.0f}, {2.0f, -3.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mirror(c.xml, Vector3(30.0f, 130.0f, 0.0f), c.hud);
    frame();
    EXPECT_EQ(follow->followOffset, c.offset);
    EXPECT_EQ(ownSprite->getScale(), c.scale);
    destroy(reflection);
    destroy(duck);
  }
}

TEST_F(MirrorTest, WithoutPositioningItOnlyCopiesTheSprite) {
  mirror(kWater, Vector3(0.0f, 130.0f, 0.0f));
  send(*reflection, "onDisableMirrorPositioning");
  frame();
  EXPECT_EQ(ownSprite->getScale(), Vector3(2.0f, 3.0f, 1.0f));
  EXPECT_TRUE(follow->lines().empty());
  send(*reflection, "onEnableMirrorPositioning");
  frame();
  EXPECT_EQ(follow->followOffset, Vector3(0.0f, -60.0f, 0.0f));
}

// Near the line (offset.y above -5), each move of more than sqrt 2 units at
// least 0.25 s after the last splash makes one; the first is only recorded.
TEST_F(MirrorTest, SplashesWhenMovingNearTheLine) {
  mirror(kWater, Vector3(0.0f, 101.0f, 0.0f));
  frame(0.3f);
  EXPECT_TRUE(notices().empty()) << "the first move is only recorded";
  duck->setPosition(Vector3(2.0f, 101.0f, 0.0f), false);
  frame(0.3f);
  EXPECT_THAT(notices(), ElementsAre("setupObject ParticleEmitters Ripple 2 101"));
  duck->setPosition(Vector3(5.0f, 101.0f, 0.0f), false);
  frame(0.1f);
  EXPECT_TRUE(notices().empty()) << "too soon";
  frame(0.2f);
  EXPECT_THAT(notices(), ElementsAre("setupObject ParticleEmitters Ripple 5 101"));
  duck->setPosition(Vector3(6.0f, 101.0f, 0.0f), false);
  frame(0.3f);
  EXPECT_TRUE(notices().empty()) << "a squared distance of 1";
  // High above the line nothing splashes, however it moves.
  duck->setPosition(Vector3(50.0f, 104.0f, 0.0f), false);
  frame(0.3f);
  duck->setPosition(Vector3(80.0f, 104.0f, 0.0f), false);
  frame(0.3f);
  EXPECT_TRUE(notices().empty());
  // Enabling again skips the next qualifying move.
  send(*reflection, "onEnableSplash");
  duck->setPosition(Vector3(0.0f, 90.0f, 0.0f), false);
  frame(0.3f);
  EXPECT_TRUE(notices().empty());
  send(*reflection, "onDisableSplash");
  duck->setPosition(Vector3(9.0f, 90.0f, 0.0f), false);
  frame(0.3f);
  EXPECT_TRUE(notices().empty());
}

// The position the scripts get refers to the mirror's own vector: a script
// may keep it while the mirror lives, and it is detached with it.
TEST_F(MirrorTest, AKeptSplashPositionIsDetachedWithTheMirror) {
  run("function setupObject(kind, name, at) kept = at end");
  mirror(kWater, Vector3(0.0f, 101.0f, 0.0f));
  frame(0.3f);
  duck->setPosition(Vector3(2.0f, 101.0f, 0.0f), false);
  frame(0.3f);
  ASSERT_EQ(eval("kept.x .. ' ' .. kept.y"), "2 101");
  destroy(reflection);
  run("collectgarbage()");
  EXPECT_EQ(eval("select(2, pcall(function() return kept.x end))"), "invalid 'self' in accessing variable 'x'");
}

// A missing or destroyed reflected entity, or one without a sprite, leaves
// the reflection idle.
TEST_F(MirrorTest, IdlesWithoutItsTargetOrItsSprites) {
  ComponentMirror* lonely = mirror("<Mirror entity=\"nobody\"/>", {});
  frame();
  EXPECT_EQ(lonely->getMirrorTarget(), nullptr);
  entity("nobody");
  frame();
  EXPECT_EQ(lonely->getMirrorTarget(), nullptr) << "looked up once";
  EXPECT_TRUE(follow->lines().empty());

  Vesk::Entity* bare = entity("bare");
  Vesk::Entity* glass = entity("glass");
  Responder& glassFollow = responder(*glass).actAsFollow();
  add("Mirror", *glass, "<Mirror entity=\"bare\"/>");
  frame();
  EXPECT_TRUE(glassFollow.lines().empty());
  destroy(bare);
  frame();

  destroy(reflection);
  destroy(duck);
  ComponentMirror* water = mirror(kWater, Vector3(0.0f, 130.0f, 0.0f));
  frame();
  follow->take();
  destroy(duck);
  frame();
  EXPECT_EQ(water->getMirrorTarget(), nullptr);
  EXPECT_TRUE(follow->lines().empty());
}

}  // namespace
}  // namespace game_test
