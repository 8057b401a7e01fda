// Sprite files and the sprite cache: the variant chosen by the screen's scale,
// case-blind names, texture coordinates, densities, damaged files, and what
// the cache keeps and deletes.
#include <GLES/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "components/sprite.h"
#include "components/sprite_data.h"
#include "components/sprite_manager.h"
#include "engine/connection.h"
#include "sprite_fixture.h"

namespace {

using testing::HasSubstr;

// The sprite file bytes of a description.
std::string spriteBytes(const std::string& description) {
  // The error text is streamed into the check, so a bad description shows its reason. EXPECT is
  // used because ASSERT can only return from a void function.
  Vesk::Tools::SpriteSheetDescription sprite;
  std::string error;
  EXPECT_TRUE(Vesk::Tools::parseSpriteDescription(description, sprite, error)) << error;
  return Vesk::Tools::encodeSpriteFile(sprite);
}

// Overwrites four bytes in the machine's own byte order. memcpy allows offsets that are not
// multiples of four, such as 10 and 46 below. Nothing is checked or grown, so at + 4 must not
// exceed the string's size.
void putU32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Each variant's sheet has its own width and its animation names the variant,
// so a test sees which sprite file and which texture were taken.
struct VariantCase {
  // Device size in pixels. The rows give the scale over 320 x 480, for example 800 / 320 = 1200 /
  // 480 = 2.5.
  int32_t width;
  int32_t height;
  float scaleFactor;
  // Suffixes of the sprite files written for the row; "" stands for the plain file.
  std::vector<const char*> present;
  // Suffix of the variant that must be taken. It is also the key into the sheet widths and the
  // tail of the animation's name.
  const char* expected;
};

// SpriteWorld already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpriteVariantTest : public SpriteWorld, public testing::WithParamInterface<VariantCase> {};

// Writes just the variants the row lists, starts at the row's device size and asks for the bare
// name, leaving the choice of suffix to the manager.
TEST_P(SpriteVariantTest, TakesTheLargestVariantPresentForTheScale) {
  const VariantCase& c = GetParam();
  // The widths must differ, since the texture's width is what tells the sheets apart. A suffix in
  // a row but not in this map makes at() throw.
  const std::map<std::string, uint32_t> sheetWidth = {{"_4x", 64}, {"_2x", 32}, {"", 16}};
  for (const std::string suffix : c.present) {
    writeSprite("hero" + suffix, "sheet " + std::to_string(sheetWidth.at(suffix)) +
                                     " 8\nanimation variant" + suffix + "\nframe 100 rect 0 0 8 8\n");
  }
  start(c.width, c.height);
  // Stops here if the device size does not give the row's scale, because the checks below would
  // then be judging another case.
  ASSERT_EQ(drawing->getScaleFactor(), c.scaleFactor);

  const SpriteData* data = sprites->getSpriteData("hero");
  ASSERT_EQ(data->getAnimationCount(), 1);
  // The animation proves which sprite file was read, for example "variant_2x".
  EXPECT_NE(data->getAnimation(std::string("variant") + c.expected), nullptr);
  // The width proves which sheet was loaded, separately from the file: 32 for "_2x". A file paired
  // with another variant's sheet would fail here only.
  EXPECT_EQ(drawing->getTextureWidth(data->getTexture()), sheetWidth.at(c.expected));
}

// The rows fix both limits: "_4x" is taken at 3 but not at 2.5, and "_2x" at 2 and 2.5 but not at
// 1. They also cover falling back when the larger file is absent, down to the plain one.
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
  // The signal hands over an untyped pointer to the event, whose first data word points to the
  // name. The string is copied, so the list does not depend on how long the sender keeps it.
  void onLoadSprite(void* data) {
    const auto* event = static_cast<const Vesk::Event*>(data);
    names.push_back(*event->pointer<const std::string>(Vesk::Event::DATA1));
  }
  // Kept in order and with repeats, so a second load of the same sprite shows as a second entry.
  std::vector<std::string> names;
  // Connected with the listener's own address, so the listener must stay in place until
  // disconnect().
  Vesk::TConnection<LoadListener> connection;
};

class SpriteCacheTest : public SpriteWorld {
 protected:
  // The event manager exists only after start(), so connecting comes last, yet before any lookup,
  // so that no load goes unrecorded.
  void SetUp() override {
    SpriteWorld::SetUp();
    writeSprite("hero", "sheet 16 16\nanimation walk\nframe 100 rect 0 0 8 8\n");
    writeSprite("ghost", "sheet 16 16\nanimation float\nframe 100 rect 0 0 8 8\n");
    start();
    listener.connection.connect(events->getSignal("onLoadSprite"), &listener, &LoadListener::onLoadSprite);
  }
  // Disconnects while the event manager still exists; the base TearDown shuts it down.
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

// Three spellings must give the same object, not merely equal data, so the lookups compare
// pointers.
TEST_F(SpriteCacheTest, NamesAreCaseBlind) {
  SpriteData* first = sprites->getSpriteData("Hero");
  EXPECT_EQ(sprites->getSpriteData("HERO"), first);
  EXPECT_EQ(sprites->getSpriteData("hero"), first);
  EXPECT_EQ(first->getName(), "hero");
  EXPECT_NE(first->getAnimation("WALK"), nullptr);
  EXPECT_EQ(first->getRefCount(), 0);  // looking up holds nothing
  // Loaded once, announced by its lower-case name.
  EXPECT_THAT(listener.names, testing::ElementsAre("hero"));
  EXPECT_EQ(loadedNames(), (std::set<std::string>{"hero"}));
}

TEST_F(SpriteCacheTest, PurgeDeletesOnlyUnreferencedSprites) {
  SpriteData* hero = sprites->getSpriteData("hero");
  const SpriteData* ghost = sprites->getSpriteData("ghost");
  // The number is copied out because the purge deletes ghost, after which the pointer must not be
  // used.
  const uint32_t ghostTexture = ghost->getTexture();
  // Shows that the width is 16 while the texture lives, which gives the 0 after the purge its
  // meaning.
  ASSERT_EQ(drawing->getTextureWidth(ghostTexture), 16u);
  hero->addRef();
  sprites->purgeUnused();
  EXPECT_EQ(loadedNames(), (std::set<std::string>{"hero"}));
  EXPECT_EQ(drawing->getTextureWidth(ghostTexture), 0u);  // its texture went with it

  // Released to 0, the data stays cached until the next purge.
  hero->release();
  EXPECT_EQ(sprites->getSpriteData("hero"), hero);
  // The two entries are the first loads of hero and ghost; reading hero again would have made
  // three.
  EXPECT_EQ(listener.names.size(), 2u);  // not read again
  sprites->purgeUnused();
  EXPECT_TRUE(loadedNames().empty());

  // clear deletes whatever is held.
  sprites->getSpriteData("ghost")->addRef();
  // Ghost still has a reference count of 1 here, which would have kept it through a purge.
  sprites->clear();
  EXPECT_TRUE(loadedNames().empty());
}

TEST_F(SpriteCacheTest, AReloadKeepsTheDataItReplacesWhileHeld) {
  SpriteData* old = sprites->getSpriteData("hero");
  old->addRef();
  // Unlike getSpriteData, this reads the file again although the name is cached, and puts the new
  // data in the old one's place.
  SpriteData* fresh = sprites->loadSpriteData("HERO");
  // The old data is held and still alive, so the two cannot share an address.
  EXPECT_NE(fresh, old);
  EXPECT_EQ(sprites->getSpriteData("hero"), fresh);
  EXPECT_EQ(old->getName(), "hero");  // still alive for its holder
  // Gives up the only reference; old must not be used from here on. The fresh data never had one,
  // so a single purge empties the cache.
  old->release();
  sprites->purgeUnused();
  EXPECT_TRUE(loadedNames().empty());
}

TEST_F(SpriteCacheTest, AMissingSpriteIsEmptyDataAndAWarning) {
  SpriteData* data = nullptr;
  // The lookup runs inside the capture and passes its result out through data.
  const std::string log = printed([&] { data = sprites->getSpriteData("Nobody"); });
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->getAnimationCount(), 0);
  EXPECT_EQ(data->getTexture(), Vesk::kNoTexture);
  // Compared whole, so a second message would fail. At scale 1 the plain file is the only one
  // tried, and both names are in lower case.
  EXPECT_EQ(log, "Warning: Sprite \"nobody\" has no sprite file (tried \"sprites/nobody.sdat\")\n");
  // The empty data is cached like any other, so a later lookup returns the same object.
  EXPECT_EQ(sprites->getSpriteData("nobody"), data);
}

// Starts with no sprites and no drivers: each test writes its files and then calls start() itself.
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
  // Frame times are in milliseconds and the animation's total is in seconds: (100 + 150) / 1000 =
  // 0.25.
  EXPECT_FLOAT_EQ(walk.duration, 0.25f);
  // The scale is one over the density, here 1 / 2. Frame sizes and offsets below stay as written
  // in the file.
  EXPECT_EQ(walk.scale, 0.5f);
  const SpriteFrame& first = walk.frames[0];
  EXPECT_EQ(first.duration, 100);
  EXPECT_EQ(first.offset, Vesk::Vector3(4, -2, 0));
  EXPECT_EQ(first.size, Vesk::Vector3(32, 16, 0));
  // Texture coordinates are shares of the 128 x 64 sheet, with v running upwards from the bottom:
  // the rect's top at y 0 gives v = 1.
  EXPECT_EQ(first.uvTopLeft, Vesk::Vector3(0.0f, 1.0f, 0));
  // u = 32 / 128 = 0.25 and v = 1 - 16 / 64 = 0.75.
  EXPECT_EQ(first.uvBottomRight, Vesk::Vector3(0.25f, 0.75f, 0));
  const SpriteFrame& second = walk.frames[1];
  EXPECT_EQ(second.uvTopLeft, Vesk::Vector3(0.25f, 0.75f, 0));
  // The rect ends at x 32 + 64 = 96 and y 16 + 48 = 64, so u = 96 / 128 = 0.75 and v = 1 - 64 / 64
  // = 0.
  EXPECT_EQ(second.uvBottomRight, Vesk::Vector3(0.75f, 0.0f, 0));

  const SpriteAnimation& empty = data->getAnimations()[1];
  EXPECT_EQ(empty.frameCount, 0);
  EXPECT_EQ(empty.duration, 0.0f);
  EXPECT_EQ(empty.scale, 1.0f);  // density 0 counts as 1

  // Two records named walk and Walk: the later one is found.
  EXPECT_EQ(data->getAnimation("walk"), &data->getAnimations()[2]);
}

TEST_F(SpriteFileTest, AFailedTextureGivesCoordinatesOfZero) {
  // The last argument leaves out the PNG. The rect starts away from the corner, so with a texture
  // u and v would be 0.25 and 0.75, and zeros cannot pass by chance.
  writeSprite("hero", "sheet 128 64\nanimation walk\nframe 100 rect 32 16 32 16\n", true);
  start();
  const SpriteData* data = nullptr;
  const std::string log = printed([&] { data = sprites->getSpriteData("hero"); });
  EXPECT_THAT(log, HasSubstr("sprites/hero.png"));
  EXPECT_EQ(data->getTexture(), Vesk::kNoTexture);
  const SpriteFrame& frame = data->getAnimation("walk")->frames[0];
  EXPECT_EQ(frame.uvTopLeft, Vesk::kZeroVector);
  EXPECT_EQ(frame.uvBottomRight, Vesk::kZeroVector);
  // The size comes from the sprite file, so it survives the missing texture.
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
    // Frames expected in the first animation; not looked at when no animation is expected.
    int32_t firstFrames;
  };
  // The 56 frame bytes are two frames of 28. A huge frame count is therefore cut to 56 / 28 = 2,
  // and a file of 97 bytes leaves 97 - 51 = 46, enough for one. Twelve bytes end inside the
  // animation count itself, which starts at byte 10, so nothing is read.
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
    // The offsets and lengths in the table hold only for this layout, so a change of format stops
    // the test here.
    ASSERT_EQ(bytes.size(), 107u);
    // Patched at full length, before the cut, so that the four bytes written are inside the
    // string.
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
    // Shuts the drivers and the sprite cache down so the next case can start() afresh and read the
    // rewritten file. The framework calls TearDown once more after the last case, so it must bear
    // being run twice.
    TearDown();
  }
}

// The first ten bytes of a sprite file are the writer's own: whatever fills
// them, the file loads and draws as the same file from our writer does, and
// a larger variant filled so is taken over the smaller ones.
TEST_F(SpriteFileTest, TheFirstTenBytesAreTheWritersOwn) {
  struct Filling {
    const char* what;
    // Must be exactly ten bytes: it replaces the first ten of our file, and another length would
    // shift the counts behind it.
    std::string header;  // ten bytes
  };
  // Entries holding zero bytes give their length, since a string built from a bare literal would
  // end at the first zero.
  const Filling fillings[] = {
      {"zeros", std::string(10, '\0')},
      {"letters", "ABCDEFGHIJ"},
      {"all bits set", std::string(10, '\xFF')},
      {"our letters with another number", std::string("VSPRT\0\x07\0\0\0", 10)},
  };
  // Top row red, bottom row green; each animation shows one row.
  constexpr const char* kRows =
      "sheet 2 2\n"
      "animation top density 2\nframe 100 offset 1 -1 rect 0 0 2 1 fill 255 0 0 255\n"
      "animation bottom\nframe 50 rect 0 1 2 1 fill 0 255 0 255\nframe 70 rect 0 0 1 1\n";
  writeSprite("ours_2x", kRows);
  const std::string ours = root.read("bundle/sprites/ours_2x.sdat");
  const std::string sheet = root.read("bundle/sprites/ours_2x.png");
  for (std::size_t i = 0; i < std::size(fillings); ++i) {
    const std::string name = "theirs" + std::to_string(i);
    root.write("bundle/sprites/" + name + "_2x.sdat", fillings[i].header + ours.substr(10));
    root.write("bundle/sprites/" + name + "_2x.png", sheet);
    // The smaller variant has only an animation called "plain", so finding that name later would
    // mean the "_2x" file had been passed over.
    writeSprite(name, "sheet 4 4\nanimation plain\nframe 100 rect 0 0 4 4\n");
  }
  start(960, 1440);  // scale 3: "_4x" is missing, "_2x" comes next
  const SpriteData* reference = sprites->getSpriteData("ours");

  for (std::size_t i = 0; i < std::size(fillings); ++i) {
    SCOPED_TRACE(fillings[i].what);
    const SpriteData* data = nullptr;
    const std::string log = printed([&] { data = sprites->getSpriteData("theirs" + std::to_string(i)); });
    // An unfamiliar header must not even cause a warning.
    EXPECT_EQ(log, "");
    ASSERT_EQ(data->getAnimationCount(), reference->getAnimationCount());
    EXPECT_EQ(data->getAnimation("plain"), nullptr);
    for (const char* animation : {"top", "bottom"}) {
      const SpriteAnimation* theirs = data->getAnimation(animation);
      const SpriteAnimation* expected = reference->getAnimation(animation);
      ASSERT_NE(theirs, nullptr) << animation;
      EXPECT_EQ(theirs->duration, expected->duration);
      EXPECT_EQ(theirs->scale, expected->scale);
      // Stops on a difference in length, because the loop indexes both lists with one counter.
      ASSERT_EQ(theirs->frames.size(), expected->frames.size());
      for (std::size_t f = 0; f < theirs->frames.size(); ++f) {
        EXPECT_EQ(theirs->frames[f].duration, expected->frames[f].duration);
        EXPECT_EQ(theirs->frames[f].offset, expected->frames[f].offset);
        EXPECT_EQ(theirs->frames[f].size, expected->frames[f].size);
        EXPECT_EQ(theirs->frames[f].uvTopLeft, expected->frames[f].uvTopLeft);
        EXPECT_EQ(theirs->frames[f].uvBottomRight, expected->frames[f].uvBottomRight);
      }
    }

    // Drawn: the same quad and the same pixels as ours.
    const struct {
      const char* animation;
      Vesk::Colour colour;
    } draws[] = {{"top", {255, 0, 0, 255}}, {"bottom", {0, 255, 0, 255}}};
    for (const auto& draw : draws) {
      std::vector<Vesk::t_RenderItem> items;
      std::vector<Vesk::Colour> pixels;
      // Ours comes first, so index 0 below is ours and index 1 is theirs.
      for (const std::string& sprite : {std::string("ours"), "theirs" + std::to_string(i)}) {
        Vesk::DriverGraphics::getSingleton()->beginFrame(Vesk::Vector3(1.0f));
        Vesk::Sprite shown;
        shown.setSprite(sprite, draw.animation, false);
        shown.render(Vesk::Vector3(-50.0f, -50.0f, 0.0f), Vesk::Vector3(100.0f, 100.0f, 1.0f), Vesk::kZeroVector);
        // Copied before the flush, which draws the queue and empties it.
        const std::vector<Vesk::t_RenderItem> queued = drawing->getQueuedItems();
        ASSERT_EQ(queued.size(), 1u);
        items.push_back(queued[0]);
        drawing->flushRenderQueue();
        uint8_t p[4] = {};
        // Reads the middle of the 960 x 1440 view, which the quad around the origin covers. It has
        // to follow the flush, as nothing is drawn before that.
        glReadPixels(480, 720, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        // Alpha is set to 255 instead of being read back, so only red, green and blue are
        // compared.
        pixels.emplace_back(p[0], p[1], p[2], 255);
      }
      EXPECT_EQ(items[1].texture, data->getTexture());
      // Leaves out the texture, which differs because each sprite loads its own sheet; it is
      // checked against the sprite's data just above.
      const auto drawn = [](const Vesk::t_RenderItem& item) {
        return std::tuple(item.ax, item.ay, item.z, item.bx, item.by, item.bz, item.colour, item.uA, item.vA, item.uB,
                          item.vB, item.pivotX, item.pivotY, item.rotation, item.flags);
      };
      EXPECT_EQ(drawn(items[1]), drawn(items[0])) << draw.animation;
      // Nearest filtering over one texel: exact.
      EXPECT_EQ(pixels[0], draw.colour) << draw.animation;
      EXPECT_EQ(pixels[1], draw.colour) << draw.animation;
    }
  }
}

}  // namespace
