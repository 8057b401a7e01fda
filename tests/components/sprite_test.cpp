// Sprite instances: advancing with the loop rules, keeping time across an
// animation switch, copies and their references, alpha and filter, reading
// from a scene element, and the textured quad a frame queues.
#include "components/sprite.h"

#include <GLES/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <limits>
#include <string>
#include <vector>

#include "components/sprite_data.h"
#include "sprite_fixture.h"

namespace {

using Vesk::Sprite;
using Vesk::Vector3;

// walk: three frames of 100 ms; pause: a frame of 0 ms between two of 100 ms;
// six: six frames of 10 ms; eight and four: 8 and 4 frames of 10 ms; none: no
// frames.
constexpr const char* kHero =
    "sheet 128 64\n"
    "animation walk density 2\n"
    "frame 100 offset 4 -2 rect 0 0 32 16\n"
    "frame 100 rect 32 0 32 16\n"
    "frame 100 rect 64 0 32 16\n"
    "animation pause\nframe 100\nframe 0\nframe 100\n"
    "animation six\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\n"
    "animation eight\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\nframe 10\n"
    "animation four\nframe 10\nframe 10\nframe 10\nframe 10\n"
    "animation none\n";

class SpriteTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    writeSprite("hero", kHero);
    start();
  }
  // Looking the data up takes no reference, so the counts read through this call are those the
  // sprites themselves hold.
  SpriteData* hero() { return sprites->getSpriteData("hero"); }
};

// Each call adds seconds x speed x 1000 to the time, then takes off a frame's duration for as long
// as the time is greater than it. In the first case 250 ms passes two frames of 100 and leaves 50
// in frame 2. Another 200 makes 250 there, which is cut to 50 and reports the end while frame 2
// stays. Then 50 more gives exactly 100, which has not passed the frame yet, and 10 more does.
TEST_F(SpriteTest, AdvancesByTheLoopRules) {
  struct Step {
    // The input of one call; the other three fields are what must hold after it.
    float seconds;
    int32_t frame;
    float time;
    bool ended;
  };
  struct Case {
    const char* what;
    const char* animation;
    int32_t loop;
    float speed;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"play once holds the last frame", "walk", 0, 1.0f,
       {{0.25f, 2, 50.0f, false}, {0.2f, 2, 50.0f, true}, {0.05f, 2, 100.0f, false}, {0.01f, 2, 10.0f, true}}},
      {"for ever never ends", "walk", -1, 1.0f, {{0.35f, 0, 50.0f, false}, {0.3f, 0, 50.0f, false}}},
      {"speed 0 stands still", "walk", 0, 0.0f, {{10.0f, 0, 0.0f, false}}},
      {"speed 2 runs twice as fast", "walk", 0, 2.0f, {{0.125f, 2, 50.0f, false}}},
      {"a frame of 0 ms stops one call", "pause", 0, 1.0f, {{0.15f, 1, 50.0f, false}, {0.001f, 2, 51.0f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One sprite runs through all steps of a case, so each step starts from the time the one
    // before left over. In "pause", 150 ms leaves 50 in the 0 ms frame, where the call stops; the
    // next call adds 1 ms and moves on to frame 2 with 51.
    Sprite sprite;
    sprite.setSprite("hero", c.animation, false);
    sprite.setLoop(c.loop);
    sprite.setSpeed(c.speed);
    for (const Step& step : c.steps) {
      EXPECT_EQ(sprite.update(step.seconds), step.ended) << step.seconds;
      EXPECT_EQ(sprite.getFrame(), step.frame) << step.seconds;
      // Seconds times 1000 is not exact in float, hence the tolerance.
      EXPECT_NEAR(sprite.getTime(), step.time, 0.01f) << step.seconds;
    }
  }
}

TEST_F(SpriteTest, ALoopCountPlaysThatManyMoreTimes) {
  Sprite sprite;
  sprite.setSprite("hero", "walk", false);
  sprite.setLoop(2);
  // Steps of 50 ms: three plays of 300 ms end when the 19th step passes the
  // last frame's 100 ms for the third time.
  int firstEnd = 0;
  // The bound of 40 steps, 2 seconds, makes a sprite that never ends fail with 0 instead of
  // hanging the test.
  for (int step = 1; step <= 40 && firstEnd == 0; ++step) {
    if (sprite.update(0.05f)) firstEnd = step;
  }
  // Step 18 brings the total to 900 ms, exactly the length of three plays, but a frame is passed
  // only when the time exceeds its duration, so the end comes one step later.
  EXPECT_EQ(firstEnd, 19);
  // Each restart takes one off the count, 2 to 1 to 0, and at 0 the last frame is held.
  EXPECT_EQ(sprite.getLoop(), 0);
  EXPECT_EQ(sprite.getFrame(), 2);
}

TEST_F(SpriteTest, AdvancingAlwaysEnds) {
  Sprite sprite;
  sprite.setSprite("hero", "walk", false);
  sprite.setLoop(-1);
  sprite.setSpeed(1e30f);  // the time would never shrink by a frame's 100 ms
  EXPECT_FALSE(sprite.update(1.0f));
  // A time too large to count down is dropped, not stored; otherwise the next update would start
  // from it.
  EXPECT_EQ(sprite.getTime(), 0.0f);
  // Back to an ordinary speed, so that only the seconds are out of range in the next two calls.
  sprite.setSpeed(1.0f);
  EXPECT_FALSE(sprite.update(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(sprite.update(std::numeric_limits<float>::infinity()));
  // A stored NaN would stay for good, since adding to it gives NaN again.
  EXPECT_EQ(sprite.getTime(), 0.0f);
}

TEST_F(SpriteTest, KeepTimeKeepsTheFrameWhenTheNewAnimationIsLonger) {
  struct Case {
    const char* to;
    int32_t frame;
    float time;
  };
  // From frame 3 of six, 5 ms into it.
  const Case cases[] = {{"eight", 3, 5.0f}, {"four", 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Sprite sprite;
    sprite.setSprite("hero", "six", false);
    sprite.update(0.035f);
    // The cases mean nothing unless the switch starts from frame 3: 35 ms passes three frames of
    // 10 and leaves 5.
    ASSERT_EQ(sprite.getFrame(), 3);
    sprite.setAnimation(c.to, true);
    EXPECT_EQ(sprite.getAnimation(), hero()->getAnimation(c.to));
    // The rule compares frame counts, not whether the index exists: "four" does have a frame 3,
    // yet coming from six frames it starts over at frame 0 and time 0.
    EXPECT_EQ(sprite.getFrame(), c.frame);
    EXPECT_FLOAT_EQ(sprite.getTime(), c.time);
    // Without keeping time the switch goes back to frame 0, which shows in the "eight" case, where
    // the sprite stood at frame 3.
    sprite.setAnimation("six", false);
    EXPECT_EQ(sprite.getFrame(), 0);
  }
}

TEST_F(SpriteTest, FramesOutsideTheAnimationDrawNothingAndReportTheEnd) {
  struct Case {
    const char* what;
    const char* xml;
  };
  const Case cases[] = {
      {"no frames", "<Sprite><Type>hero</Type><State>none</State></Sprite>"},
      {"frame past the last", "<Sprite><Type>hero</Type><State>walk</State><Frame>3</Frame></Sprite>"},
      {"negative frame", "<Sprite><Type>hero</Type><State>walk</State><Frame>-1</Frame></Sprite>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiXmlDocument document;
    document.Parse(c.xml);
    Sprite sprite;
    // Loading stores the frame number without clamping it: walk has frames 0 to 2, so 3 and -1
    // both stay outside.
    sprite.load(*document.RootElement());
    // The animation itself is found, so the null frame below comes from the index or the empty
    // list.
    ASSERT_NE(sprite.getAnimation(), nullptr);
    EXPECT_EQ(sprite.getCurrentFrame(), nullptr);
    // With no frame to time, update reports the end at once, so a caller waiting for it does not
    // wait for ever.
    EXPECT_TRUE(sprite.update(0.016f));
    sprite.render(Vector3(0.0f), Vector3(10.0f), Vector3(0.0f));
    EXPECT_TRUE(drawing->getQueuedItems().empty());
  }
}

TEST_F(SpriteTest, CopiesHoldTheirOwnReference) {
  Sprite source;
  source.setSprite("hero", "walk", false);
  source.setColour(Vesk::Colour(10, 20, 30, 40));
  source.setLoop(3);
  source.setScale(Vector3(2.0f, 3.0f, 1.0f));
  // 150 ms puts the source at frame 1 with 50 ms, values a fresh sprite would not have.
  source.update(0.15f);
  ASSERT_EQ(hero()->getRefCount(), 1);
  {
    Sprite copy(source);
    EXPECT_EQ(hero()->getRefCount(), 2);
    EXPECT_EQ(copy.getColour(), Vesk::Colour());  // white, not copied
    EXPECT_EQ(copy.getLoop(), 3);
    EXPECT_EQ(copy.getFrame(), 1);
    EXPECT_FLOAT_EQ(copy.getTime(), 50.0f);
    EXPECT_EQ(copy.getScale(), Vector3(2.0f, 3.0f, 1.0f));

    Sprite target;
    target.setColour(Vesk::Colour(1, 2, 3, 4));
    target.setLoop(7);
    // Assignment differs from the copy constructor: colour and loop stay the target's own, while
    // data, animation and frame are taken over.
    target = source;
    EXPECT_EQ(hero()->getRefCount(), 3);
    EXPECT_EQ(target.getColour(), Vesk::Colour(1, 2, 3, 4));  // kept
    EXPECT_EQ(target.getLoop(), 7);                           // kept
    EXPECT_EQ(target.getFrame(), 1);
    EXPECT_EQ(target.getAnimation(), source.getAnimation());
    // Self-assignment must leave the count balanced, with no reference lost or added.
    target = target;
    EXPECT_EQ(hero()->getRefCount(), 3);
    target = Sprite();  // gives its reference back
    EXPECT_EQ(hero()->getRefCount(), 2);
    EXPECT_EQ(target.getName(), "");
  }
  // The copy gave its reference back when the block ended; the target no longer held one.
  EXPECT_EQ(hero()->getRefCount(), 1);
  source.setSprite("hero", "walk", false);  // the same data again: still one
  EXPECT_EQ(hero()->getRefCount(), 1);
}

TEST_F(SpriteTest, AlphaKeepsTheLowEightBitsAndFiltersReadAnyCase) {
  const struct {
    float alpha;
    uint8_t byte;
  } alphas[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {2.0f, 254}, {-0.5f, 129}};
  for (const auto& c : alphas) {
    Sprite sprite;
    sprite.setAlpha(c.alpha);
    EXPECT_EQ(sprite.getColour().a, c.byte) << c.alpha;
    // Reading alpha goes through the stored byte, so 0.5 comes back as 127 / 255, about 0.498.
    EXPECT_EQ(sprite.getAlpha(), static_cast<float>(c.byte) / 255.0f) << c.alpha;
  }
  const struct {
    const char* name;
    uint32_t filter;
  } filters[] = {{"LINEAR", Sprite::kLinear}, {"linear", Sprite::kLinear}, {"Linear", Sprite::kLinear},
                 {"nearest", Sprite::kNearest}, {"LINEAR ", Sprite::kNearest}, {"", Sprite::kNearest}};
  for (const auto& c : filters) {
    Sprite sprite;
    // Starting from linear shows that an unknown name sets nearest and does not merely leave the
    // filter alone.
    sprite.setFilter("linear");
    sprite.setFilter(c.name);
    EXPECT_EQ(sprite.getFilter(), c.filter) << '"' << c.name << '"';
  }
}

TEST_F(SpriteTest, ReadsASceneElement) {
  TiXmlDocument document;
  document.Parse(
      "<Sprite filter='Linear'>"
      "<Type>Hero</Type><State>WALK</State><Frame>2</Frame><Frame></Frame>"
      "<Colour r='10' g='20' b='30'/><Scale><Vector x='2' y='3' z='1'/></Scale>"
      "<Rotation>45.5</Rotation><Speed>1.5</Speed><Loop>-1.9</Loop><Unknown>9</Unknown>"
      "</Sprite>");
  Sprite sprite;
  sprite.load(*document.RootElement());
  // The name is kept in lower case, and "WALK" finds "walk" in the same way.
  EXPECT_EQ(sprite.getName(), "hero");
  EXPECT_EQ(hero()->getRefCount(), 1);
  EXPECT_EQ(sprite.getAnimation(), hero()->getAnimation("walk"));
  EXPECT_EQ(sprite.getFrame(), 2);  // the empty "Frame" changes nothing
  // The element gives no alpha, which then counts as 255.
  EXPECT_EQ(sprite.getColour(), Vesk::Colour(10, 20, 30, 255));
  EXPECT_EQ(sprite.getScale(), Vector3(2.0f, 3.0f, 1.0f));
  EXPECT_EQ(sprite.getRotation(), 45.5f);
  EXPECT_EQ(sprite.getSpeed(), 1.5f);
  EXPECT_EQ(sprite.getLoop(), -1);  // toward zero
  EXPECT_EQ(sprite.getFilter(), Sprite::kLinear);

  // A "State" the sprite lacks leaves no animation, silently.
  TiXmlDocument missing;
  missing.Parse("<Sprite><Type>hero</Type><State>fly</State></Sprite>");
  Sprite flying;
  EXPECT_EQ(printed([&] { flying.load(*missing.RootElement()); }), "");
  EXPECT_EQ(flying.getAnimation(), nullptr);
  // The second sprite holds its reference to the data even though it has no animation.
  EXPECT_EQ(hero()->getRefCount(), 2);
}

TEST_F(SpriteTest, QueuesTheCurrentFrameAsATexturedQuad) {
  Sprite sprite;
  sprite.setSprite("hero", "walk", false);
  sprite.setScale(Vector3(2.0f, 2.0f, 1.0f));  // x density 2 gives 1
  sprite.setColour(Vesk::Colour(200, 100, 50, 25));
  sprite.setFilter("linear");
  sprite.setRotation(30.0f);
  // The arguments are position, size and origin. The corners come from position and size alone, 10
  // + 32 = 42 and 20 + 16 = 36; the frame's offset and the origin show up only in the pivot.
  sprite.render(Vector3(10.0f, 20.0f, 5.0f), Vector3(32.0f, 16.0f, 1.0f), Vector3(1.0f, 1.0f, 0.0f));
  const std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 1u);
  const Vesk::t_RenderItem& item = items[0];
  // World pass: corner A top-left (10, 36), B bottom-right (42, 20); v from the
  // top of the image, as the driver uploads rows.
  EXPECT_EQ(item.ax, 10.0f);
  EXPECT_EQ(item.ay, 36.0f);
  EXPECT_EQ(item.bx, 42.0f);
  EXPECT_EQ(item.by, 20.0f);
  EXPECT_EQ(item.z, 5.0f);
  EXPECT_EQ(item.uA, 0.0f);
  EXPECT_EQ(item.vA, 0.0f);
  // The rect is 32 x 16 on a sheet of 128 x 64, a quarter each way.
  EXPECT_EQ(item.uB, 0.25f);
  EXPECT_EQ(item.vB, 0.25f);
  // pivot = s x (offset - origin) + size / 2 = (3, -3) + (16, 8).
  EXPECT_EQ(item.pivotX, 19.0f);
  EXPECT_EQ(item.pivotY, 5.0f);
  EXPECT_EQ(item.rotation, 30.0f);
  EXPECT_EQ(item.colour, Vesk::Colour(200, 100, 50, 25));
  EXPECT_EQ(item.texture, hero()->getTexture());
  EXPECT_EQ(item.flags, Vesk::kItemLinear);
}

TEST_F(SpriteTest, DrawsTheFrameItsCoordinatesName) {
  // Top row red, bottom row green; each animation shows one row.
  writeSprite("rows",
              "sheet 2 2\n"
              "animation top\nframe 100 rect 0 0 2 1 fill 255 0 0 255\n"
              "animation bottom\nframe 100 rect 0 1 2 1 fill 0 255 0 255\n");
  const struct {
    const char* animation;
    Vesk::Colour expected;
  } cases[] = {{"top", {255, 0, 0, 255}}, {"bottom", {0, 255, 0, 255}}};
  for (const auto& c : cases) {
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    Sprite sprite;
    sprite.setSprite("rows", c.animation, false);
    // The quad reaches from -50 to 50 about the origin, so the pixel read back lies well inside
    // it, and a flipped or shifted v would show the other row's colour.
    sprite.render(Vector3(-50.0f, -50.0f, 0.0f), Vector3(100.0f, 100.0f, 1.0f), Vector3(0.0f));
    // Rendering only queues the quad; without the flush there would be nothing of it to read back.
    drawing->flushRenderQueue();
    uint8_t p[4] = {};
    // Four bytes for one RGBA pixel, as many as the array holds. The comparison puts 255 in place
    // of the alpha read, so only red, green and blue count.
    glReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Nearest filtering over one texel: exact.
    EXPECT_EQ(Vesk::Colour(p[0], p[1], p[2], 255), c.expected) << c.animation;
  }
}

}  // namespace
