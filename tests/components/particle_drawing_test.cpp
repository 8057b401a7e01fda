// How the pool draws its particles: the colour between start and end, the
// fades, sway and jitter, the parallax entity, the world and overlay passes,
// sprite particles and their placement, seen through the 2-D driver's queue
// and in pixels on real Mesa.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "components/particle_manager.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/maths.h"
#include "core/noise.h"
#include "particle_fixture.h"

namespace {

using Vesk::Colour;
using Vesk::Particle;
using Vesk::t_RenderItem;
using Vesk::Vector3;

// A NaN makes every ordered comparison false, so the cases that use it pin which way the drawing
// falls when a fade-in or a life cannot be compared.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// walk: one 32 x 16 frame at offset (4, -2), density 2 (scale 0.5); none: no
// frames.
constexpr const char* kSpark =
    "sheet 64 32\n"
    "animation walk density 2\nframe 100 offset 4 -2 rect 0 0 32 16\n"
    "animation none\n";

// Answers "onGetRenderPos" on one entity with a fixed point.
struct RenderPosAnswer {
  // The answer goes back through the event: the point is written where DATA1 points, and data2 is
  // set to PARAM_GIVEN to mark it as given. An entity with no such handler leaves the event
  // unanswered, which the "anchor" case below relies on.
  void onGetRenderPos(void* data) {
    auto* record = static_cast<Vesk::Event*>(data);
    if (auto* out = record->pointer<Vector3>(Vesk::Event::DATA1)) *out = point;
    record->data2 = Vesk::PARAM_GIVEN;
  }
  Vector3 point;
  Vesk::TConnection<RenderPosAnswer> connection;
};

class ParticleDrawing : public ParticleWorld {
 protected:
  // A fatal failure inside withSystems() returns before pool is set. googletest then skips the
  // test body, so the tests use pool without checking it.
  void SetUp() override {
    ParticleWorld::SetUp();
    writeSprite("spark", kSpark);
    withSystems();
  }

  // A particle with no fades, so it is drawn in its start colour.
  Particle& unfaded() {
    Particle& p = *pool->createParticle();
    p.fFadeIn = 0.0f;
    p.fFadeOut = 0.0f;
    return p;
  }

  // The items are collected while the overlay pass is open and held by value, so they can still be
  // checked after endOverlay().
  std::vector<t_RenderItem> overlayItems() {
    drawing->beginOverlay(Vector3(1.0f));
    std::vector<t_RenderItem> items = renderedBy("onOverlayRender");
    drawing->endOverlay();
    return items;
  }
};

// Both colours stay at the default opaque white, so the alpha shows the fades alone. Fractions are
// cut, not rounded: 0.5 / 1 x 255 = 127.5 gives 127. The fade-out starts once the remaining life
// is below fFadeOut and scales what the fade-in left: with life 5, age 4 and a fade-out of 2, 1 /
// 2 x 255 again gives 127.
TEST_F(ParticleDrawing, AlphaFadesInAndOutOverTheLife) {
  struct Case {
    const char* what;
    float fadeIn;
    float fadeOut;
    float life;
    float age;
    uint8_t alpha;
  };
  const Case cases[] = {
      {"the defaults, half into the fade-in", 1.0f, 1.0f, 5.0f, 0.5f, 127},
      {"fading out only: 0.1 x 255 / 0.25", 0.1f, 0.25f, 1.0f, 0.9f, 102},
      {"both: 0.9 x 255 = 229, then 0.1 x 229 / 0.25", 1.0f, 0.25f, 1.0f, 0.9f, 91},
      {"fading out from 2 s before the end", 1.0f, 2.0f, 5.0f, 4.0f, 127},
      {"no fades", 0.0f, 0.0f, 5.0f, 0.0f, 255},
      {"past its end without a fade-out: nothing", 0.0f, 0.0f, -1.0f, 0.0f, 0},
      {"a fade-in of no number: none", kNaN, 0.0f, 5.0f, 1.0f, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle& p = *pool->createParticle();
    p.fFadeIn = c.fadeIn;
    p.fFadeOut = c.fadeOut;
    // Life and age are set by hand with no step() before the drawing, so even a life of -1 gets
    // drawn; an update would free that record first.
    p.fLife = c.life;
    p.fAge = c.age;
    const std::vector<t_RenderItem> items = renderedBy("onRender");
    if (c.alpha == 0) {
      EXPECT_TRUE(items.empty());  // an alpha of 0 queues nothing
    } else {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].colour, Colour(255, 255, 255, c.alpha));
    }
    // Without this the particle would still be alive in the next case and add its own item to the
    // count.
    pool->clear();
  }
}

TEST_F(ParticleDrawing, TheColourMovesFromStartToEndAndAnEndlessLifeShowsTheEnd) {
  struct Case {
    const char* what;
    float life;
    float age;
    Colour drawn;
  };
  // Red and alpha fall while green and blue rise, each by an even amount, so the half-way values
  // are whole: (200 + 100) / 2 = 150, (0 + 50) / 2 = 25. With no fades, the drawn alpha is the
  // interpolated one.
  const Colour start(200, 100, 0, 255);
  const Colour end(100, 200, 50, 155);
  const Case cases[] = {
      {"at birth", 2.0f, 0.0f, start},
      {"half way", 2.0f, 1.0f, Colour(150, 150, 25, 205)},
      {"a life of 0 is at its end", 0.0f, 0.0f, end},
      {"a life of no number is at its end", kNaN, 0.0f, end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle& p = unfaded();
    p.startColour = start;
    p.endColour = end;
    p.fLife = c.life;
    p.fAge = c.age;
    const std::vector<t_RenderItem> items = renderedBy("onRender");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].colour, c.drawn);
    pool->clear();
  }
}

TEST_F(ParticleDrawing, ASquareOfItsSizeCentredOnWhereItIsDrawn) {
  Vesk::Entity* anchor = entities->createEntity("anchor");
  anchor->setPosition(Vector3(100.0f, 50.0f, 0.0f), false);
  Vesk::Entity* answering = entities->createEntity("answering");
  RenderPosAnswer answer;
  answer.point = Vector3(7.0f, 8.0f, 0.0f);
  answer.connection.connect(events->getObjectSignal(answering, "onGetRenderPos"), &answer,
                            &RenderPosAnswer::onGetRenderPos);
  Vesk::Entity* destroyed = entities->createEntity("destroyed");
  // The noise at age 0.25, taken from the engine's own function, so the jitter case checks how the
  // value is applied: +10 x n in x and -10 x n in y.
  const float n = Vesk::interpolatedNoise(0.25f);

  struct Case {
    const char* what;
    Vector3 wave;
    Vector3 bounce;
    Vesk::Entity* parallax;
    float age;
    float x;
    float y;
  };
  // Each x and y is the expected centre, starting from the position (1, 2). The sway is sin(0.5 x
  // pi) = 1 times (2, 3), giving (3, 5). A parallax entity's point is added: (100, 50) gives (101,
  // 52), and the answer (7, 8) gives (8, 10), not the entity's own position.
  const Case cases[] = {
      {"at its position", {}, {}, nullptr, 0.0f, 1.0f, 2.0f},
      {"swaying by sin(age x rate)", {2.0f, 3.0f, Vesk::kPi}, {}, nullptr, 0.5f, 3.0f, 5.0f},
      {"a wave of rate 0 does not sway", {2.0f, 3.0f, 0.0f}, {}, nullptr, 0.5f, 1.0f, 2.0f},
      {"jittered by the noise of its age", {}, {10.0f, -10.0f, 0.0f}, nullptr, 0.25f, 1.0f + n * 10.0f,
       2.0f - n * 10.0f},
      {"beside a parallax entity that does not answer", {}, {}, anchor, 0.0f, 101.0f, 52.0f},
      {"beside a parallax entity's answer", {}, {}, answering, 0.0f, 8.0f, 10.0f},
      {"a destroyed parallax entity is none", {}, {}, destroyed, 0.0f, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle& p = unfaded();
    p.vPosition = Vector3(1.0f, 2.0f, 3.0f);
    p.vSize = Vector3(4.0f, 2.0f, 0.0f);
    p.vWaveVel = c.wave;
    p.vBounce = c.bounce;
    p.pParallaxEntity = c.parallax;
    p.fAge = c.age;
    // Destroyed only after the particle has been given it, so the drawing meets a reference whose
    // entity has gone in the meantime.
    if (c.parallax == destroyed) entities->destroyEntity(destroyed);
    const std::vector<t_RenderItem> items = renderedBy("onRender");
    ASSERT_EQ(items.size(), 1u);
    // Half the size (4, 2) lies on each side of the centre. Corner a is left with the larger y,
    // corner b right with the smaller y.
    EXPECT_FLOAT_EQ(items[0].ax, c.x - 2.0f);
    EXPECT_FLOAT_EQ(items[0].bx, c.x + 2.0f);
    EXPECT_FLOAT_EQ(items[0].by, c.y - 1.0f);
    EXPECT_FLOAT_EQ(items[0].ay, c.y + 1.0f);
    EXPECT_EQ(items[0].z, 3.0f);
    pool->clear();
  }
  answer.connection.disconnect();
}

// The red values 1, 2 and 3 are tags that tell the particles apart in the queue. The screen
// particle is created between the two world ones, so the world pass has to skip it and still keep
// their order; the record that is not alive appears in neither pass.
TEST_F(ParticleDrawing, EachPassDrawsItsOwnParticlesInRecordOrder) {
  Particle& world1 = unfaded();
  Particle& screen = unfaded();
  Particle& world2 = unfaded();
  Particle& hidden = unfaded();
  world1.startColour = Colour(1, 0, 0, 255);
  world2.startColour = Colour(2, 0, 0, 255);
  screen.startColour = Colour(3, 0, 0, 255);
  screen.screenSpace = true;
  hidden.bAlive = false;

  const std::vector<t_RenderItem> world = renderedBy("onRender");
  ASSERT_EQ(world.size(), 2u);
  EXPECT_EQ(world[0].colour.r, 1);
  EXPECT_EQ(world[1].colour.r, 2);
  const std::vector<t_RenderItem> overlay = overlayItems();
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0].colour.r, 3);
}

TEST_F(ParticleDrawing, ASpriteParticleSitsOnItsFrameAndOneUnitDeeperOnTheScreen) {
  Particle& p = *pool->createParticleWithSprite("spark", "walk", false, true);
  p.fFadeIn = 0.0f;
  p.fFadeOut = 0.0f;
  p.fAngle = 30.0f;
  p.startColour = Colour(10, 20, 30, 255);
  p.vPosition = Vector3(10.0f, 20.0f, 3.0f);
  // Scale (2, 2) times the density's 0.5: the frame at its size in pixels,
  // size (32, 16), offset (4, -2).
  p.vSize = Vector3(2.0f, 2.0f, 1.0f);

  std::vector<t_RenderItem> items = renderedBy("onRender");
  ASSERT_EQ(items.size(), 1u);
  // World: x + offset x, y - height - offset y, depth unchanged.
  EXPECT_EQ(items[0].ax, 14.0f);
  // Across, 10 + 4 = 14 to 14 + 32 = 46; upwards, 20 - 16 + 2 = 6 to 6 + 16 = 22.
  EXPECT_EQ(items[0].by, 6.0f);
  EXPECT_EQ(items[0].bx, 46.0f);
  EXPECT_EQ(items[0].ay, 22.0f);
  EXPECT_EQ(items[0].z, 3.0f);
  EXPECT_EQ(items[0].rotation, 30.0f);
  EXPECT_EQ(items[0].colour, Colour(10, 20, 30, 255));
  EXPECT_EQ(items[0].texture, sprites->getSpriteData("spark")->getTexture());

  p.screenSpace = true;
  items = overlayItems();
  ASSERT_EQ(items.size(), 1u);
  // Screen: the whole offset added, so one unit deeper.
  EXPECT_EQ(items[0].z, 4.0f);
  // The anchor is now (10 + 4, 20 - 2) = (14, 18), and it appears as bx and ay, where the world
  // pass had 14 in ax.
  EXPECT_EQ(items[0].bx, 14.0f);
  EXPECT_EQ(items[0].ay, 18.0f);
}

TEST_F(ParticleDrawing, ASpriteWithoutAFrameDrawsNothing) {
  // Two ways to have no frame: "none" is in the sheet but lists no frames, and "missing" is not in
  // the sheet at all.
  const char* animations[] = {"none", "missing"};
  for (const char* animation : animations) {
    SCOPED_TRACE(animation);
    Particle* p = nullptr;
    printed([&] { p = pool->createParticleWithSprite("spark", animation, false, true); });
    p->fLife = 1.0f;
    // At age 0 a running fade-in would give alpha 0 and an empty queue as well, hiding what is
    // tested here.
    p->fFadeIn = 0.0f;
    p->vSize = Vector3(1.0f);
    EXPECT_TRUE(renderedBy("onRender").empty());
    pool->clear();
  }
}

TEST_F(ParticleDrawing, TheSquareReachesThePixelsFaded) {
  struct Case {
    const char* what;
    float fadeIn;
    uint8_t red;
  };
  // Blended over the black clear: red x alpha / 255, give or take GL's
  // rounding of one step.
  const Case cases[] = {{"opaque", 0.0f, 255}, {"half faded in (alpha 127)", 1.0f, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle& p = *pool->createParticle();
    p.fFadeIn = c.fadeIn;
    p.fAge = 0.5f;
    p.startColour = Colour(255, 0, 0, 255);
    // At age 0.5 of a life of 5 the colour is already a tenth of the way to endColour; the default
    // white would add green and fail the check on pixel[1].
    p.endColour = p.startColour;
    p.vSize = Vector3(40.0f, 40.0f, 0.0f);
    // A new frame for each case: otherwise the half-faded square would blend over the opaque red
    // of the case before.
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    renderedBy("onRender");
    uint8_t pixel[4] = {};
    glReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_LE(std::abs(pixel[0] - c.red), 1) << static_cast<int>(pixel[0]);
    EXPECT_EQ(pixel[1], 0);
    // The square reaches 20 either side of its centre at x 160, so x 100 lies well outside it and
    // must still be black.
    glReadPixels(100, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0) << "outside the square";
    pool->clear();
  }
}

}  // namespace
