// Sprite files and the sprite cache: the variant chosen by the screen's scale,
// case-blind names, texture coordinates, densities, damaged files, and what
// the cache keeps and deletes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "components/sprite_data.h"
#include "components/sprite_manager.h"
#include "engine/connection.h"
#include "sprite_fixture.h"

namespace {

using testing::HasSubstr;

// The sprite file bytes of a description.
std::string spriteBytes(const std::string& description) {
  Vesk::Tools::SpriteSheetDescription sprite;
  std::string error;
  EXPECT_TRUE(Vesk::Tools::parseSpriteDescription(description, sprite, error)) << error;
  return Vesk::Tools::encodeSpriteFile(sprite);
}

void putU32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Each variant's sheet has its own width and its animation names the variant,
// so a test sees which sprite file and which texture were taken.
struct VariantCase {
  int32_t width;
  int32_t height;
  float scaleFactor;
  std::vector<const char*> present;
  const char* expected;
};

class SpriteVariantTest : public SpriteWorld, public testing::WithParamInterface<VariantCase> {};

TEST_P(SpriteVariantTest, TakesTheLargestVariantPresentForTheScale) {
  const VariantCase& c = GetParam();
  const std::map<std::string, uint32_t> sheetWidth = {{"_4x", 64}, {"_2x", 32}, {"", 16}};
  for (const std::string suffix : c.present) {
    writeSprite("hero" + suffix, "sheet " + std::to_string(sheetWidth.at(suffix)) +
                                     " 8\nanimation variant" + suffix + "\nframe 100 rect 0 0 8 8\n");
  }
  start(c.width, c.height);
  ASSERT_EQ(drawing->getScaleFactor(), c.scaleFactor);

  const SpriteData* data = sprites->getSpriteData("hero");
  ASSERT_EQ(data->getAnimationCount(), 1);
  EXPECT_NE(data->getAnimation(std::string("variant") + c.expected), nullptr);
  EXPECT_EQ(drawing->getTextureWidth(data->getTexture()), sheetWidth.at(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    ScaleFactors, SpriteVariantTest,
    testing::Values(VariantCase{960, 1440, 3.0f, {"_4x", "_2x", ""}, "_4x"},
                    VariantCase{960, 1440, 3.0f, {"_2x", ""}, "_2x"},
                    VariantCase{960, 1440, 3.0f, {""}, ""},
                    VariantCase{800, 1200, 2.5f, {"_4x", "_2x", ""}, "_2x"},  // 2.5 is not above 2.5
                    VariantCase{800, 1200, 2.5f, {"_4x", ""}, ""},
                    VariantCase{640, 960, 2.0f, {"_2x", ""}, "_2x"},
                    VariantCase{320, 480, 1.0f, {"_4x", "_2x", ""}, ""}));  // 1 is not above 1

// Records the name every "onLoadSprite" points to.
struct LoadListener {
  void onLoadSprite(void* data) {
    const auto* event = static_cast<const Vesk::Event*>(data);
    names.push_back(*event->pointer<const std::string>(Vesk::Event::DATA1));
  }
  std::vector<std::string> names;
  Vesk::TConnection<LoadListener> connection;
};

class SpriteCacheTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    writeSprite("hero", "sheet 16 16\nanimation walk\nframe 100 rect 0 0 8 8\n");
    writeSprite("ghost", "sheet 16 16\nanimation float\nframe 100 rect 0 0 8 8\n");
    start();
    listener.connection.connect(events->getSignal("onLoadSprite"), &listener, &LoadListener::onLoadSprite);
  }
  void TearDown() override {
    listener.connection.disconnect();
    SpriteWorld::TearDown();
  }
  std::set<std::string> loadedNames() const {
    std::set<std::string> names;
    sprites->getLoadedNames(names);
    return names;
  }

  LoadListener listener;
};

TEST_F(SpriteCacheTest, NamesAreCaseBlind) {
  SpriteData* first = sprites->getSpriteData("Hero");
  EXPECT_EQ(sprites->getSpriteData("HERO"), first);
  EXPECT_EQ(sprites->getSpriteData("hero"), first);
  EXPECT_EQ(first->getName(), "hero");
  EXPECT_NE(first->getAnimation("WALK"), nullptr);
  EXPECT_EQ(first->getRefCount(), 0);  // looking up holds nothing
  // Loaded once, announced with the name as it was asked for.
  EXPECT_THAT(listener.names, testing::ElementsAre("Hero"));
  EXPECT_EQ(loadedNames(), (std::set<std::string>{"hero"}));
}

TEST_F(SpriteCacheTest, PurgeDeletesOnlyUnreferencedSprites) {
  SpriteData* hero = sprites->getSpriteData("hero");
  const SpriteData* ghost = sprites->getSpriteData("ghost");
  const uint32_t ghostTexture = ghost->getTexture();
  ASSERT_EQ(drawing->getTextureWidth(ghostTexture), 16u);
  hero->addRef();
  sprites->purgeUnused();
  EXPECT_EQ(loadedNames(), (std::set<std::string>{"hero"}));
  EXPECT_EQ(drawing->getTextureWidth(ghostTexture), 0u);  // its texture went with it

  // Released to 0, the data stays cached until the next purge.
  hero->release();
  EXPECT_EQ(sprites->getSpriteData("hero"), hero);
  EXPECT_EQ(listener.names.size(), 2u);  // not read again
  sprites->purgeUnused();
  EXPECT_TRUE(loadedNames().empty());

  // clear deletes whatever is held.
  sprites->getSpriteData("ghost")->addRef();
  sprites->clear();
  EXPECT_TRUE(loadedNames().empty());
}

TEST_F(SpriteCacheTest, AReloadKeepsTheDataItReplacesWhileHeld) {
  SpriteData* old = sprites->getSpriteData("hero");
  old->addRef();
  SpriteData* fresh = sprites->loadSpriteData("HERO");
  EXPECT_NE(fresh, old);
  EXPECT_EQ(sprites->getSpriteData("hero"), fresh);
  EXPECT_EQ(old->getName(), "hero");  // still alive for its holder
  old->release();
  sprites->purgeUnused();
  EXPECT_TRUE(loadedNames().empty());
}

TEST_F(SpriteCacheTest, AMissingSpriteIsEmptyDataAndAWarning) {
  SpriteData* data = nullptr;
  const std::string log = printed([&] { data = sprites->getSpriteData("Nobody"); });
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->getAnimationCount(), 0);
  EXPECT_EQ(data->getTexture(), Vesk::kNoTexture);
  EXPECT_EQ(log, "Warning: Sprite \"nobody\" has no sprite file (tried \"sprites/nobody.sdat\")\n");
  EXPECT_EQ(sprites->getSpriteData("nobody"), data);
}

class SpriteFileTest : public SpriteWorld {};

TEST_F(SpriteFileTest, ReadsFramesDensitiesAndTextureCoordinates) {
  writeSprite("hero",
              "sheet 128 64\n"
              "animation walk density 2\n"
              "frame 100 offset 4 -2 rect 0 0 32 16\n"
              "frame 150 rect 32 16 64 48\n"
              "animation empty density 0\n"
              "animation Walk\n"
              "frame 40 rect 0 0 8 8\n"
              "frame 40 rect 0 0 8 8\n"
              "frame 40 rect 0 0 8 8\n");
  start();
  const SpriteData* data = sprites->getSpriteData("hero");
  ASSERT_EQ(data->getAnimationCount(), 3);
  const SpriteAnimation& walk = data->getAnimations()[0];
  EXPECT_EQ(walk.frameCount, 2);
  EXPECT_FLOAT_EQ(walk.duration, 0.25f);
  EXPECT_EQ(walk.scale, 0.5f);
  const SpriteFrame& first = walk.frames[0];
  EXPECT_EQ(first.duration, 100);
  EXPECT_EQ(first.offset, Vesk::Vector3(4, -2, 0));
  EXPECT_EQ(first.size, Vesk::Vector3(32, 16, 0));
  EXPECT_EQ(first.uvTopLeft, Vesk::Vector3(0.0f, 1.0f, 0));
  EXPECT_EQ(first.uvBottomRight, Vesk::Vector3(0.25f, 0.75f, 0));
  const SpriteFrame& second = walk.frames[1];
  EXPECT_EQ(second.uvTopLeft, Vesk::Vector3(0.25f, 0.75f, 0));
  EXPECT_EQ(second.uvBottomRight, Vesk::Vector3(0.75f, 0.0f, 0));

  const SpriteAnimation& empty = data->getAnimations()[1];
  EXPECT_EQ(empty.frameCount, 0);
  EXPECT_EQ(empty.duration, 0.0f);
  EXPECT_EQ(empty.scale, 1.0f);  // density 0 counts as 1

  // Two records named walk and Walk: the later one is found.
  EXPECT_EQ(data->getAnimation("walk"), &data->getAnimations()[2]);
}

TEST_F(SpriteFileTest, AFailedTextureGivesCoordinatesOfZero) {
  writeSprite("hero", "sheet 128 64\nanimation walk\nframe 100 rect 32 16 32 16\n", true);
  start();
  const SpriteData* data = nullptr;
  const std::string log = printed([&] { data = sprites->getSpriteData("hero"); });
  EXPECT_THAT(log, HasSubstr("sprites/hero.png"));
  EXPECT_EQ(data->getTexture(), Vesk::kNoTexture);
  const SpriteFrame& frame = data->getAnimation("walk")->frames[0];
  EXPECT_EQ(frame.uvTopLeft, Vesk::kZeroVector);
  EXPECT_EQ(frame.uvBottomRight, Vesk::kZeroVector);
  EXPECT_EQ(frame.size, Vesk::Vector3(32, 16, 0));
}

// One animation of two frames: 14 header bytes, 37 record bytes, 56 frame
// bytes.
constexpr const char* kTwoFrames = "sheet 8 8\nanimation walk\nframe 100 rect 0 0 4 4\nframe 200 rect 4 4 4 4\n";

TEST_F(SpriteFileTest, CountsAreCutToWhatTheBytesLeftCanHold) {
  struct Damage {
    const char* what;
    std::size_t countAt;  // 0: none patched
    uint32_t count;
    std::size_t keep;  // bytes kept
    int32_t animations;
    int32_t firstFrames;
  };
  const Damage cases[] = {
      // 93 bytes after the count hold two smallest records; the second one
      // reads past the end as zeros.
      {"huge animation count", 10, 0xFFFFFFFFu, 107, 2, 2},
      {"huge frame count", 46, 0x7FFFFFFFu, 107, 1, 2},
      {"cut inside the second frame", 0, 0, 97, 1, 1},
      {"cut inside the header", 0, 0, 12, 0, 0},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string bytes = spriteBytes(kTwoFrames);
    ASSERT_EQ(bytes.size(), 107u);
    if (d.countAt != 0) putU32(bytes, d.countAt, d.count);
    bytes.resize(d.keep);
    root.write("bundle/sprites/damaged.sdat", bytes);
    start();
    const SpriteData* data = nullptr;
    const std::string log = printed([&] { data = sprites->getSpriteData("damaged"); });
    EXPECT_THAT(log, HasSubstr("Warning: Sprite file \"sprites/damaged.sdat\" is damaged: it ends before the records "
                               "it announces\n"));
    ASSERT_EQ(data->getAnimationCount(), d.animations);
    ASSERT_EQ(data->getAnimations().size(), static_cast<std::size_t>(d.animations));
    if (d.animations > 0) {
      const SpriteAnimation& walk = data->getAnimations()[0];
      EXPECT_EQ(walk.frameCount, d.firstFrames);
      EXPECT_EQ(walk.frames.size(), static_cast<std::size_t>(d.firstFrames));
    }
    TearDown();
  }
}

// A file that is no sprite file is refused with a warning naming it; no
// texture is loaded for it and no other variant is tried.
TEST_F(SpriteFileTest, AFileWithoutTheMagicNumberIsRefused) {
  std::string bytes = spriteBytes(kTwoFrames);
  bytes[0] = 'X';
  root.write("bundle/sprites/odd.sdat", bytes);
  start();
  const SpriteData* data = nullptr;
  const std::string log = printed([&] { data = sprites->getSpriteData("odd"); });
  EXPECT_EQ(log, "Warning: Sprite file \"sprites/odd.sdat\" refused: it does not start with \"VSPRT\"\n");
  EXPECT_EQ(data->getAnimationCount(), 0);
  EXPECT_EQ(data->getTexture(), Vesk::kNoTexture);
}

}  // namespace
