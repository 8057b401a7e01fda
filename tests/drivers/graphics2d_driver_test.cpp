/*
 * Draws through the 2D driver into a test view and compares the pixels read back, the queued items
 * and the log with worked-out values. A test starts the drivers, begins a frame and perhaps the
 * overlay pass, then calls the drawing methods. Some shapes wait in a queue sorted by depth until
 * flushRenderQueue, while others are drawn at once, so the moment a pixel is read matters. World
 * coordinates have their origin at the screen's centre with y up; overlay coordinates start at the
 * top left with y down. The texture, colour and filter set up last stay in force for later
 * textured quads, even into another pass. The text tests build on the same fixture with a tiny
 * font whose glyphs can be counted column by column.
 */
#include "drivers/graphics2d_driver.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "quad_scene.h"

namespace {

using Vesk::Colour;
using Vesk::DriverGraphics2d;
using Vesk::kNoTexture;
using Vesk::t_RenderItem;
using Vesk::Vector3;

// kUv1 belongs to the lower left of the quad as seen on the screen and kUv2 to the upper right, in
// both passes. So v is 0 along the top edge, where the first row of the image lies.
const Vector3 kUv1(0.0f, 1.0f, 0.0f);
const Vector3 kUv2(1.0f, 0.0f, 0.0f);
// With x and y at 0 the quad turns about its own centre.
const Vector3 kNoPivot(0.0f, 0.0f, 1.0f);
const Colour kYellow(255, 255, 0, 255);

// What a pixel shows after a colour of that alpha is blended over black.
Colour overBlack(const Colour& c) {
  // Adding 127 before the division rounds to the nearest step: 200 at alpha 200 is 40000 / 255 =
  // 156.9 and gives 157, where plain division would give 156. The product is computed as int, so
  // 255 x 255 does not overflow.
  auto scale = [&](uint8_t channel) { return static_cast<uint8_t>((channel * c.a + 127) / 255); };
  return {scale(c.r), scale(c.g), scale(c.b), 255};
}

class Drawing : public GraphicsTest {
 protected:
  // start() comes first because the frame needs the running drivers. The queue and the pixels are
  // then those of a fresh frame in the world pass.
  void startWorld(int32_t width = 320, int32_t height = 480) {
    start(width, height);
    graphics->beginFrame(Vector3(1.0f));
  }
  // The overlay pass is opened inside a frame that has already begun, at zoom 1.
  void startOverlay(int32_t width = 320, int32_t height = 480) {
    startWorld(width, height);
    drawing->beginOverlay(Vector3(1.0f));
  }
  // Red and green form the upper row, blue and yellow the lower one, so a flip along either axis
  // shows up as a wrong colour. Needs a started driver, as the file is loaded right after it is
  // written.
  uint32_t quartersTexture() {
    bundleFile("textures/quarters.png", PngFixture::rgba(2, 2, {kRed, kGreen, kBlue, kYellow}));
    return drawing->loadTexture("textures/quarters.png");
  }
};

TEST_F(Drawing, InitialiseLoadsTheWhiteTextureAndLogs) {
  // The view is installed by hand and the drivers are started one by one, so that the log of this
  // driver can be captured apart from the others.
  view.emplace(320, 480);
  installedView.emplace(*view);
  testing::internal::CaptureStdout();
  Vesk::DriverFileSystem::initialise();
  Vesk::DriverGraphics::initialise();
  // Throws away what the file system and graphics drivers print; the second capture then holds
  // this driver's output alone and can be compared whole.
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  EXPECT_EQ(DriverGraphics2d::initialise(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Vesk::DriverGraphics2d::initialise() OK!\n");
  const DriverGraphics2d* driver = DriverGraphics2d::getSingleton();
  EXPECT_NE(driver->getDefaultTexture(), kNoTexture);
  EXPECT_EQ(driver->getTextureWidth(driver->getDefaultTexture()), 1u);
  // Loading the white texture does not make it the current one.
  EXPECT_EQ(driver->getCurrentTexture(), kNoTexture);
  EXPECT_FALSE(driver->isOverlayPass());
}

TEST_F(Drawing, AMissingWhiteTextureIsNoStartUpFailure) {
  // Removed before the start, since the driver reads the file while it initialises.
  std::filesystem::remove(root.pathOf("bundle/textures/white.png"));
  view.emplace(320, 480);
  installedView.emplace(*view);
  testing::internal::CaptureStdout();
  Vesk::DriverFileSystem::initialise();
  Vesk::DriverGraphics::initialise();
  EXPECT_EQ(DriverGraphics2d::initialise(), 0);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Warning: Cannot load texture \"textures/white.png\": the file cannot be read\n"),
            std::string::npos);
  // Code that asks for the default texture must therefore be ready to get kNoTexture even after a
  // successful start.
  EXPECT_EQ(DriverGraphics2d::getSingleton()->getDefaultTexture(), kNoTexture);
}

// Every colour type and depth arrives as 8-bit RGBA, the first PNG row at the
// top of an upright quad.
TEST_F(Drawing, PngKindsConvertToRgba) {
  using PngFixture::Description;
  struct Case {
    const char* name;
    Description png;
    Colour left, right;  // the two texels of the 2 x 1 image
  };
  Description rgba8{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {255, 0, 0, 255, 0, 0, 255, 128}, {}, {}};
  Description rgb8{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 200, 100, 50}, {}, {}};
  // The texels are palette indices, here in reverse: the left one is entry 1, green with alpha 64,
  // and the right one entry 0, blue with alpha 255.
  Description palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, {{0, 0, 255}, {0, 255, 0}}, {255, 64}};
  // One bit per texel from the high end: 0x80 starts with the bits 1 and 0, so white and then
  // black.
  Description grey1{2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0x80}, {}, {}};
  // PNG stores 16-bit samples high byte first. The left texel is grey 0xFFFF with alpha 0x8000,
  // which comes down to 255 and 128; the right one is grey 0x4000 with full alpha, which comes
  // down to 64 and 255.
  Description greyAlpha16{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {0xFF, 0xFF, 0x80, 0x00, 0x40, 0x00, 0xFF, 0xFF},
                          {}, {}};
  Description interlaced = rgba8;
  interlaced.interlaced = true;
  const Case cases[] = {
      {"rgba8", rgba8, kRed, Colour(0, 0, 255, 128)},
      {"rgb8", rgb8, Colour(10, 20, 30, 255), Colour(200, 100, 50, 255)},
      {"palette", palette, Colour(0, 255, 0, 64), kBlue},
      {"grey1", grey1, kWhite, kBlack},
      {"greyAlpha16", greyAlpha16, Colour(255, 255, 255, 128), Colour(64, 64, 64, 255)},
      {"interlaced", interlaced, kRed, Colour(0, 0, 255, 128)},
  };
  startOverlay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("textures/") + c.name + ".png";
    bundleFile(path, PngFixture::encode(c.png));
    const uint32_t id = drawing->loadTexture(path);
    ASSERT_NE(id, kNoTexture);
    EXPECT_EQ(drawing->getTextureWidth(id), 2u);
    EXPECT_EQ(drawing->getTextureHeight(id), 1u);

    // A new frame for each case puts black under the quad again. Without it a translucent texel
    // would blend over the colours of the case before, and overBlack would not hold.
    graphics->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f));
    drawing->setupTexturedQuadGX(id, kWhite);
    // The two texels spread over 40 pixels, 20 for each, so x = 10 and x = 30 are read near their
    // middles, away from the border between them.
    drawing->drawTexturedQuad(Vector3(0.0f, 0.0f, 0.0f), Vector3(40.0f, 20.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
    drawing->flushRenderQueue();
    // The blend rounds by at most one step.
    EXPECT_TRUE(coloursNear(pixel(10, 10), overBlack(c.left), 1));
    EXPECT_TRUE(coloursNear(pixel(30, 10), overBlack(c.right), 1));
  }
}

TEST_F(Drawing, BadTextureFilesFailWithAWarningAndRecordNothing) {
  startWorld();
  const std::string good = PngFixture::rgba(2, 2, {kRed, kGreen, kBlue, kWhite});
  // At one bit per texel a row of 16385 needs 2049 bytes, the last of them holding a single texel.
  PngFixture::Description wide{16385, 1, PNG_COLOR_TYPE_GRAY, 1, false, std::vector<uint8_t>(2049, 0), {}, {}};
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // The wide image tests the size limit only if it really exceeds what this GL accepts. The query
  // needs the context that startWorld made.
  ASSERT_LT(maxSide, 16385);
  struct Case {
    const char* name;
    std::string contents;
    const char* reason;
  };
  const Case cases[] = {
      {"text.png", "hello, not an image", "not a PNG file"},
      {"empty.png", "", "not a PNG file"},
      {"header.png", good.substr(0, 8), "Read past the end of the PNG data"},
      {"truncated.png", good.substr(0, good.size() / 2), "Read past the end of the PNG data"},
      {"no_end.png", good.substr(0, good.size() - 12), "Read past the end of the PNG data"},
      {"wide.png", PngFixture::encode(wide), nullptr},  // libpng's own words on the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bundleFile(std::string("textures/") + c.name, c.contents);
    testing::internal::CaptureStdout();
    EXPECT_EQ(drawing->loadTexture(std::string("textures/") + c.name), kNoTexture);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string prefix = std::string("Warning: Cannot load texture \"textures/") + c.name + "\": ";
    // rfind from position 0 is a test for a prefix: the warning has to be the first thing printed.
    // The full text is compared only where the reason is given in the table.
    EXPECT_EQ(output.rfind(prefix, 0), 0u) << output;
    if (c.reason != nullptr) {
      EXPECT_EQ(output, prefix + c.reason + "\n");
    }
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(drawing->loadTexture("textures/missing.png"), kNoTexture);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: Cannot load texture \"textures/missing.png\": the file cannot be read\n");
  // The id a failed load returns can be asked for its size without a check, and answers 0.
  EXPECT_EQ(drawing->getTextureWidth(kNoTexture), 0u);
  EXPECT_EQ(drawing->getTextureHeight(kNoTexture), 0u);
}

TEST_F(Drawing, DeletingATextureDropsItsRecord) {
  startWorld();
  const uint32_t id = quartersTexture();
  EXPECT_EQ(drawing->getTextureWidth(id), 2u);
  drawing->deleteTexture(id);
  EXPECT_EQ(drawing->getTextureWidth(id), 0u);
  // Both the driver's record and the GL texture itself are gone.
  EXPECT_FALSE(glIsTexture(id));
  // Deleting an id twice, or deleting kNoTexture, must leave the other records alone; the white
  // texture is still known afterwards.
  drawing->deleteTexture(id);
  drawing->deleteTexture(kNoTexture);
  EXPECT_EQ(drawing->getTextureWidth(drawing->getDefaultTexture()), 1u);
}

// A 2 x 2 texture (red, green / blue, yellow) with the script's default
// coordinates shows upright in both passes, on devices of every fit.
TEST_F(Drawing, ATexturedQuadIsUprightInBothPasses) {
  // The second device doubles the first at the same shape, the third is taller in proportion and
  // the fourth wider. worldPixel and overlayPixel turn the drawing's coordinates into pixels of
  // the device at hand.
  const std::pair<int32_t, int32_t> devices[] = {{320, 480}, {640, 960}, {640, 1136}, {768, 1024}};
  for (const auto& [width, height] : devices) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    startWorld(width, height);
    const uint32_t texture = quartersTexture();
    drawing->setupTexturedQuadGX(texture, kWhite);
    drawing->drawTexturedQuad(Vector3(-40.0f, -40.0f, 0.0f), Vector3(80.0f, 80.0f, 0.0f), kUv1, kUv2, kNoPivot,
                              0.0f);
    drawing->flushRenderQueue();
    // With y up, the point (-20, 20) lies in the upper left quarter, where the first texel
    // belongs.
    EXPECT_EQ(pixel(worldPixel(-20.0f, 20.0f)), kRed);
    EXPECT_EQ(pixel(worldPixel(20.0f, 20.0f)), kGreen);
    EXPECT_EQ(pixel(worldPixel(-20.0f, -20.0f)), kBlue);
    EXPECT_EQ(pixel(worldPixel(20.0f, -20.0f)), kYellow);

    graphics->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f));
    // No new setup here: the texture and colour from the world pass still apply.
    drawing->drawTexturedQuad(Vector3(100.0f, 100.0f, 0.0f), Vector3(80.0f, 80.0f, 0.0f), kUv1, kUv2, kNoPivot,
                              0.0f);
    drawing->flushRenderQueue();
    drawing->endOverlay();
    EXPECT_EQ(pixel(overlayPixel(120.0f, 120.0f)), kRed);
    EXPECT_EQ(pixel(overlayPixel(160.0f, 120.0f)), kGreen);
    EXPECT_EQ(pixel(overlayPixel(120.0f, 160.0f)), kBlue);
    EXPECT_EQ(pixel(overlayPixel(160.0f, 160.0f)), kYellow);
    EXPECT_EQ(pixel(overlayPixel(98.0f, 120.0f)), kBlack);
    // Takes the drivers down so that the next device can start them anew. The framework calls
    // TearDown once more after the test, so it has to bear two calls in a row.
    TearDown();
  }
}

TEST_F(Drawing, ASolidRectangleCoversItsCornersInBothPasses) {
  struct Case {
    bool overlay;
    Vector3 from, to;
  };
  const Case cases[] = {
      {false, {-20.0f, -10.0f, 0.0f}, {30.0f, 40.0f, 0.0f}},
      {true, {10.0f, 20.0f, 0.0f}, {60.0f, 90.0f, 0.0f}},
  };
  startWorld(640, 1136);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlay ? "overlay" : "world");
    graphics->beginFrame(Vector3(1.0f));
    if (c.overlay) drawing->beginOverlay(Vector3(1.0f));
    drawing->drawRectSolid(c.from, c.to, kRed);
    drawing->flushRenderQueue();
    auto at = [&](float x, float y) { return pixel(c.overlay ? overlayPixel(x, y) : worldPixel(x, y)); };
    // Samples lie one unit inside each of the four corners, then one unit outside each of the four
    // sides, which catches a rectangle that is shifted or scaled as well as one that is missing.
    for (float x : {c.from.x + 1.0f, c.to.x - 1.0f}) {
      for (float y : {c.from.y + 1.0f, c.to.y - 1.0f}) EXPECT_EQ(at(x, y), kRed) << x << ", " << y;
    }
    EXPECT_EQ(at(c.from.x - 1.0f, c.from.y + 1.0f), kBlack);
    EXPECT_EQ(at(c.to.x + 1.0f, c.to.y - 1.0f), kBlack);
    EXPECT_EQ(at(c.from.x + 1.0f, c.from.y - 1.0f), kBlack);
    EXPECT_EQ(at(c.to.x - 1.0f, c.to.y + 1.0f), kBlack);
    drawing->endOverlay();
  }
}

// Greater depth first (underneath); equal depth in call order; a NaN depth
// counts as the smallest.
TEST_F(Drawing, TheQueueDrawsGreaterDepthFirstAndEqualDepthInCallOrder) {
  startOverlay();
  drawing->drawRectSolid(Vector3(0.0f, 0.0f, 1.0f), Vector3(100.0f, 100.0f, 1.0f), kRed);
  drawing->drawRectSolid(Vector3(0.0f, 0.0f, 5.0f), Vector3(200.0f, 200.0f, 5.0f), kGreen);
  drawing->drawRectSolid(Vector3(50.0f, 0.0f, 1.0f), Vector3(150.0f, 100.0f, 1.0f), kBlue);
  // NaN compares false with everything, which would break the ordering a sort relies on, so it
  // needs a fixed rank. White is queued before yellow at -100 and still comes out after it.
  drawing->drawRectSolid(Vector3(0.0f, 150.0f, NAN), Vector3(20.0f, 170.0f, NAN), kWhite);
  drawing->drawRectSolid(Vector3(0.0f, 150.0f, -100.0f), Vector3(20.0f, 170.0f, -100.0f), kYellow);

  // The items come back in drawing order, not call order, and looking at them does not empty the
  // queue.
  const std::vector<t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 5u);
  const Colour order[] = {kGreen, kRed, kBlue, kYellow, kWhite};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].colour, order[i]) << i;

  drawing->flushRenderQueue();
  EXPECT_TRUE(drawing->getQueuedItems().empty());
  EXPECT_EQ(pixel(25, 50), kRed);
  // At x = 75 red and blue overlap at equal depth, and blue was called later. Green reaches x =
  // 200 and shows where neither covers it.
  EXPECT_EQ(pixel(75, 50), kBlue);
  EXPECT_EQ(pixel(125, 50), kBlue);
  EXPECT_EQ(pixel(175, 50), kGreen);
  EXPECT_EQ(pixel(75, 150), kGreen);
}

// The order over the whole float range: infinities, the smallest magnitudes
// of either sign, and both zeros (equal depths, so in call order).
TEST_F(Drawing, TheQueueOrdersEveryDepthAsTheFloatsCompare) {
  startOverlay();
  const float inf = std::numeric_limits<float>::infinity();
  // The smallest denormal: arithmetic that flushes such values to zero would tie it with the zeros
  // and lose the expected order.
  const float tiny = std::numeric_limits<float>::denorm_min();
  // In call order; the item's red channel is its call number.
  const float depths[] = {-0.0f, -inf, 2.5f, -tiny, 0.0f, inf, tiny, -2.5f, -0.0f};
  for (std::size_t i = 0; i < std::size(depths); ++i) {
    const float z = depths[i];
    drawing->drawRectSolid(Vector3(0.0f, 0.0f, z), Vector3(10.0f, 10.0f, z),
                           Colour{static_cast<uint8_t>(i), 0, 0, 255});
  }
  // The depths run inf, 2.5, tiny, then the three zeros of calls 0, 4 and 8, then -tiny, -2.5 and
  // -inf. An order taken from the raw bits would tell -0.0 from 0.0 and pull call 4 out of its
  // place between 0 and 8.
  const int expected[] = {5, 2, 6, 0, 4, 8, 3, 7, 1};
  const std::vector<t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].colour.r, expected[i]) << i;
  drawing->flushRenderQueue();
}

TEST_F(Drawing, ImmediateShapesLieUnderTheQueueOfTheirPass) {
  startOverlay();
  // Queued, so it appears only at the flush, although it is called first.
  drawing->drawRectSolid(Vector3(0.0f, 0.0f, 0.0f), Vector3(100.0f, 100.0f, 0.0f), kRed);
  drawing->drawRect(Vector3(50.0f, 50.0f, 0.0f), Vector3(150.0f, 150.0f, 0.0f), {kGreen, kGreen, kGreen, kGreen});
  // y = 120.5 is the centre of pixel row 120, so a line one pixel wide fills just that row.
  drawing->drawLine(Vector3(0.0f, 120.5f, 0.0f), Vector3(300.0f, 120.5f, 0.0f), kBlue, 1.0f);
  EXPECT_EQ(pixel(75, 75), kGreen);  // drawn at once
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(75, 75), kRed);
  EXPECT_EQ(pixel(125, 75), kGreen);
  EXPECT_EQ(pixel(20, 120), kBlue);
  EXPECT_EQ(pixel(75, 120), kBlue);  // the line over the rectangle drawn before it
}

TEST_F(Drawing, ARectangleShadesFromItsCornerColours) {
  startOverlay();
  // The colours go along x first and then along y: the from corner, the corner at to.x and from.y,
  // the corner at from.x and to.y, and the to corner.
  drawing->drawRect(Vector3(10.0f, 10.0f, 0.0f), Vector3(110.0f, 110.0f, 0.0f), {kRed, kGreen, kBlue, kWhite});
  // Pixel centres 1.5 pixels in along both axes of 100-pixel ramps: each
  // corner's colour with about 3% of its neighbours'.
  EXPECT_TRUE(coloursNear(pixel(11, 11), kRed, 10));
  EXPECT_TRUE(coloursNear(pixel(108, 11), kGreen, 10));
  EXPECT_TRUE(coloursNear(pixel(11, 108), kBlue, 10));
  EXPECT_TRUE(coloursNear(pixel(108, 108), kWhite, 10));
}

TEST_F(Drawing, LinesAndRectanglesLeaveTheWhiteTextureCurrent) {
  startWorld();
  const uint32_t texture = quartersTexture();
  drawing->setupTexturedQuadGX(texture, kWhite, DriverGraphics2d::kFilterLinear);
  EXPECT_EQ(drawing->getCurrentTexture(), texture);
  drawing->drawLine(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), kWhite, 1.0f);
  // Drawing a line switches the current texture, so a caller must set up its own again before the
  // next textured quad.
  EXPECT_EQ(drawing->getCurrentTexture(), drawing->getDefaultTexture());
  EXPECT_EQ(drawing->getTextureWidth(texture), 2u);
  drawing->drawTexturedQuad(Vector3(0.0f), Vector3(10.0f), kUv1, kUv2, kNoPivot, 0.0f);
  const std::vector<t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].texture, drawing->getDefaultTexture());
  // The filter changes along with the texture: linear was set up before the line, yet the quad
  // queued after it is marked nearest.
  EXPECT_EQ(items[0].flags, Vesk::kItemNearest);
}

TEST_F(Drawing, TexturedQuadItemsCarryTheirCornersAndFilter) {
  startWorld();
  const Vector3 position(10.0f, 20.0f, 3.0f);
  const Vector3 size(30.0f, 40.0f, 0.0f);
  const Vector3 uv1(0.25f, 0.75f, 0.0f);
  const Vector3 uv2(0.5f, 0.25f, 0.0f);
  drawing->drawTexturedQuad(position, size, uv1, uv2, Vector3(1.0f, 2.0f, 0.0f), 45.0f);  // no filter set up: linear
  // No texture 7 was loaded here; the queue stores the id as it is given.
  drawing->setupTexturedQuadGX(7, kWhite, DriverGraphics2d::kFilterNearest);
  drawing->drawTexturedQuad(position, size, uv1, uv2, kNoPivot, 0.0f);
  drawing->beginOverlay(Vector3(1.0f));
  drawing->setupTexturedQuadGX(7, kWhite, DriverGraphics2d::kFilterLinear);
  drawing->drawTexturedQuad(position, size, uv1, uv2, kNoPivot, 0.0f);
  const std::vector<t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 3u);
  struct Expected {
    float ax, ay, bx, by, uA, vA, uB, vB;
    uint32_t flags;
  };
  // Corner A is the upper one on the screen in both passes and takes its v from uv2. In the world,
  // y up, that is 20 + 40 = 60, at the left edge; in the overlay, y down, it is 20, at the right
  // edge. Corner B is the opposite one.
  const Expected expected[] = {
      {10, 60, 40, 20, 0.25f, 0.25f, 0.5f, 0.75f, Vesk::kItemLinear},
      {10, 60, 40, 20, 0.25f, 0.25f, 0.5f, 0.75f, Vesk::kItemNearest},
      {40, 20, 10, 60, 0.5f, 0.25f, 0.25f, 0.75f, Vesk::kItemLinear},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const t_RenderItem& item = items[i];
    const Expected& e = expected[i];
    EXPECT_EQ(item.z, 3.0f);
    EXPECT_EQ(item.ax, e.ax);
    EXPECT_EQ(item.ay, e.ay);
    EXPECT_EQ(item.bx, e.bx);
    EXPECT_EQ(item.by, e.by);
    EXPECT_EQ(item.uA, e.uA);
    EXPECT_EQ(item.vA, e.vA);
    EXPECT_EQ(item.uB, e.uB);
    EXPECT_EQ(item.vB, e.vB);
    EXPECT_EQ(item.flags, e.flags);
  }
  // Equal depth keeps the call order, so item 0 is the quad drawn before any setup, with no
  // texture. World and overlay items sit in one queue, their corners already fixed for the pass in
  // which they were queued.
  EXPECT_EQ(items[0].texture, kNoTexture);
  EXPECT_EQ(items[0].rotation, 45.0f);
  EXPECT_EQ(items[0].pivotX, 1.0f);
  EXPECT_EQ(items[0].pivotY, 2.0f);
  EXPECT_EQ(items[1].texture, 7u);
  drawing->flushRenderQueue();
}

// The world pass turns about centre + pivot, the overlay pass (y down) about
// centre - pivot; +90 degrees is counter-clockwise in the world, clockwise on
// the overlay's screen.
TEST_F(Drawing, RotationTurnsTheQuadAboutItsCentreMovedByThePivot) {
  startWorld();
  drawing->setupTexturedQuadGX(drawing->getDefaultTexture(), kRed);
  // The box is 80 by 20 about the origin. Upright after the turn, it covers x from -10 to 10 and y
  // from -40 to 40, so (0, 30) is inside and (30, 0) is not.
  drawing->drawTexturedQuad(Vector3(-40.0f, -10.0f, 0.0f), Vector3(80.0f, 20.0f, 0.0f), kUv1, kUv2, kNoPivot, 90.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(worldPixel(0.0f, 30.0f)), kRed);
  EXPECT_EQ(pixel(worldPixel(30.0f, 0.0f)), kBlack);

  graphics->beginFrame(Vector3(1.0f));
  // The turning point is (40, 0). The box's centre lies 40 to its left, and a quarter turn
  // counter-clockwise takes it 40 below, to (40, -40).
  drawing->drawTexturedQuad(Vector3(-40.0f, -10.0f, 0.0f), Vector3(80.0f, 20.0f, 0.0f), kUv1, kUv2,
                            Vector3(40.0f, 0.0f, 0.0f), 90.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(worldPixel(40.0f, -40.0f)), kRed);
  EXPECT_EQ(pixel(worldPixel(0.0f, 0.0f)), kBlack);

  graphics->beginFrame(Vector3(1.0f));
  drawing->beginOverlay(Vector3(1.0f));
  // The centre is (160, 240) and the turning point (120, 240). The centre lies 40 to the right of
  // it and turns clockwise to 40 below, at (120, 280). A turn the other way would have coloured
  // (120, 200).
  drawing->drawTexturedQuad(Vector3(120.0f, 230.0f, 0.0f), Vector3(80.0f, 20.0f, 0.0f), kUv1, kUv2,
                            Vector3(40.0f, 0.0f, 0.0f), 90.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(120, 280), kRed);
  EXPECT_EQ(pixel(120, 200), kBlack);
  EXPECT_EQ(pixel(160, 240), kBlack);
}

TEST_F(Drawing, TheAlphaFactorScalesQueuedItemsAndStopsAt1) {
  struct Case {
    float factor;
    uint8_t alpha;
    uint8_t drawn;
  };
  // The scaled alpha is cut, not rounded: 0.5 x 255 = 127.5 gives 127 and 0.5 x 1 gives 0. A
  // factor above 1 counts as 1, a negative one as 0. NaN counts as 0 too and must be caught before
  // the conversion, since turning a NaN into an integer is undefined in C++.
  const Case cases[] = {
      {0.5f, 255, 127}, {0.5f, 1, 0}, {2.0f, 100, 100}, {1.0f, 200, 200}, {-1.0f, 255, 0},
      {std::numeric_limits<float>::quiet_NaN(), 255, 0},
  };
  startOverlay();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " x " << int(c.alpha));
    graphics->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f), c.factor);
    drawing->drawRectSolid(Vector3(0.0f), Vector3(50.0f, 50.0f, 0.0f), Colour(255, 255, 255, c.alpha));
    // The line lies on row 60, clear of the rectangle's 50 rows, so the two alphas can be read
    // separately.
    drawing->drawLine(Vector3(0.0f, 60.5f, 0.0f), Vector3(50.0f, 60.5f, 0.0f), Colour(255, 255, 255, c.alpha), 1.0f);
    drawing->flushRenderQueue();
    // White at alpha a over black reads a, give or take the blend's rounding.
    EXPECT_TRUE(coloursNear(pixel(25, 25), Colour(c.drawn, c.drawn, c.drawn, 255), 1));
    EXPECT_TRUE(coloursNear(pixel(25, 60), Colour(c.alpha, c.alpha, c.alpha, 255), 1));  // immediate: no factor
  }
}

TEST_F(Drawing, NothingIsQueuedAtAlpha0OrForAnEmptyText) {
  startOverlay();
  const Colour clear(255, 255, 255, 0);
  Vesk::t_FontGlyphs font;
  drawing->drawRectSolid(Vector3(0.0f), Vector3(10.0f), clear);
  // The rule is the same for each way into the queue: solid rectangle, quad record, textured quad
  // and text. A null text is taken like an empty one.
  drawing->drawQuad(Vesk::t_Quad{Vector3(0.0f), Vector3(10.0f), clear});
  drawing->setupTexturedQuadGX(drawing->getDefaultTexture(), clear);
  drawing->drawTexturedQuad(Vector3(0.0f), Vector3(10.0f), kUv1, kUv2, kNoPivot, 0.0f);
  drawing->queueText(font, L"A", Vector3(0.0f), Vector3(1.0f), clear, Vector3(0.0f), 0.0f);
  drawing->queueText(font, L"", Vector3(0.0f), Vector3(1.0f), kWhite, Vector3(0.0f), 0.0f);
  drawing->queueText(font, nullptr, Vector3(0.0f), Vector3(1.0f), kWhite, Vector3(0.0f), 0.0f);
  EXPECT_TRUE(drawing->getQueuedItems().empty());
}

TEST_F(Drawing, AQuadRecordDrawsItsBox) {
  startWorld();
  // The two vectors are opposite corners, not a position and a size: the box runs from (-30, -20)
  // to (10, 40). Read as a size, the second would reach (-20, 20) and leave (9, 39) black.
  drawing->drawQuad(Vesk::t_Quad{Vector3(-30.0f, -20.0f, 0.0f), Vector3(10.0f, 40.0f, 0.0f), kGreen});
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(worldPixel(-29.0f, -19.0f)), kGreen);
  EXPECT_EQ(pixel(worldPixel(9.0f, 39.0f)), kGreen);
  EXPECT_EQ(pixel(worldPixel(11.0f, 39.0f)), kBlack);
}

TEST_F(Drawing, TheOverlayZoomsAboutTheScreensCentre) {
  startWorld();
  drawing->beginOverlay(Vector3(2.0f, 2.0f, 1.0f), 0.75f);
  EXPECT_TRUE(drawing->isOverlayPass());
  EXPECT_EQ(drawing->getAlphaFactor(), 0.75f);
  // Zoom 2 about (160, 240) doubles the distances from that point: x from 150 to 170 becomes 140
  // to 180, and y from 230 to 250 becomes 220 to 260.
  drawing->drawRectSolid(Vector3(150.0f, 230.0f, 0.0f), Vector3(170.0f, 250.0f, 0.0f), kRed);
  // The factor counts at the flush, not when an item is queued. The rectangle was queued under
  // 0.75 and still comes out in full red.
  drawing->setAlphaFactor(1.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(pixel(141, 221), kRed);
  EXPECT_EQ(pixel(179, 259), kRed);
  EXPECT_EQ(pixel(138, 240), kBlack);
  drawing->endOverlay();
  EXPECT_FALSE(drawing->isOverlayPass());
}

// Neighbours of one texture in drawing order share one bind. In the
// benchmark's scene a depth layer holds the quads i = r, r + 10, r + 20, ...:
// with textures i mod 4 they alternate between two textures, which are one
// and the same when the list repeats with period 2.
TEST_F(Drawing, AFlushBindsATextureOnlyWhenItChanges) {
  startWorld(640, 960);
  std::vector<uint32_t> four;
  for (const Colour& c : {kRed, kGreen, kBlue, kYellow}) {
    // The same file is overwritten for each colour, so each load must read it afresh and return a
    // texture of its own.
    bundleFile("textures/plain.png", PngFixture::rgba(1, 1, {c}));
    four.push_back(drawing->loadTexture("textures/plain.png"));
  }
  struct Case {
    std::vector<uint32_t> textures;
    uint32_t binds;
  };
  // With four textures, layer 0 holds quads 0, 10, 20 and so on, which use textures 0, 2, 0, 2;
  // layer 1 uses 1, 3, 1, 3. No two neighbours agree, not even across layers, so 1000 quads need
  // 1000 binds. With the period of 2, a layer keeps one texture and the next layer takes the
  // other, hence 10.
  const Case cases[] = {
      {{four[0]}, 1},
      {four, 1000},                                // layers' first quads differ from the last ones too
      {{four[0], four[1], four[0], four[1]}, 10},  // one bind per layer
  };
  for (const Case& c : cases) {
    QuadScene::queue(*drawing, c.textures, 1000);
    drawing->flushRenderQueue();
    // The count covers the latest flush alone and does not add up over the cases.
    EXPECT_EQ(drawing->getLastFlushTextureBinds(), c.binds) << c.textures.size();
  }
}

// The flush draws neighbours of one texture and filter together: each quad
// keeps its own colour, turn and place in the order, and a change of filter
// or a text item between them still takes effect.
TEST_F(Drawing, QuadsDrawnTogetherKeepTheirColoursTurnsOrderAndFilters) {
  startWorld();
  const uint32_t white = drawing->getDefaultTexture();
  drawing->setupTexturedQuadGX(white, kRed);
  drawing->drawTexturedQuad(Vector3(-100.0f, 100.0f, 0.0f), Vector3(40.0f, 40.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  // The colour is part of the setup, so it changes between quads that share a texture; the green
  // box overlaps the red one from x = -80 to -60.
  drawing->setupTexturedQuadGX(white, kGreen);
  drawing->drawTexturedQuad(Vector3(-80.0f, 100.0f, 0.0f), Vector3(40.0f, 40.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  drawing->setupTexturedQuadGX(white, kBlue);
  // The centre (0, 0) turns about (40, 0) to (40, -40), so the origin stays black.
  drawing->drawTexturedQuad(Vector3(-40.0f, -10.0f, 0.0f), Vector3(80.0f, 20.0f, 0.0f), kUv1, kUv2,
                            Vector3(40.0f, 0.0f, 0.0f), 90.0f);
  // Loading a texture while items wait in the queue must not disturb them.
  const uint32_t quarters = quartersTexture();
  drawing->setupTexturedQuadGX(quarters, kWhite, DriverGraphics2d::kFilterLinear);
  drawing->drawTexturedQuad(Vector3(60.0f, -100.0f, 0.0f), Vector3(40.0f, 40.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  drawing->setupTexturedQuadGX(quarters, kWhite, DriverGraphics2d::kFilterNearest);
  drawing->drawTexturedQuad(Vector3(-100.0f, -100.0f, 0.0f), Vector3(40.0f, 40.0f, 0.0f), kUv1, kUv2, kNoPivot,
                            0.0f);
  drawing->flushRenderQueue();

  EXPECT_EQ(pixel(worldPixel(-95.0f, 120.0f)), kRed);
  EXPECT_EQ(pixel(worldPixel(-70.0f, 120.0f)), kGreen) << "the later quad covers the earlier";
  EXPECT_EQ(pixel(worldPixel(40.0f, -40.0f)), kBlue) << "turned about its moved pivot";
  EXPECT_EQ(pixel(worldPixel(0.0f, 0.0f)), kBlack);
  // Near the centre of the 2 x 2 texture: linear filtering mixes its four
  // colours, nearest shows one of them.
  const Colour mixed = pixel(worldPixel(80.5f, -79.5f));
  EXPECT_FALSE(mixed == kRed || mixed == kGreen || mixed == kBlue || mixed == kYellow);
  const Colour nearest = pixel(worldPixel(-80.5f, -79.5f));
  EXPECT_TRUE(nearest == kRed || nearest == kGreen || nearest == kBlue || nearest == kYellow);
  // One bind for the white quads and one for the quarters: the change of filter splits the drawing
  // but needs no new bind.
  EXPECT_EQ(drawing->getLastFlushTextureBinds(), 2u);
}

TEST_F(Drawing, ARunOfMoreQuadsThan16BitIndicesCountDrawsThemAll) {
  startWorld();
  const uint32_t white = drawing->getDefaultTexture();
  // 16,384 quads fill a run's 65,536 vertices; the ones after them must still
  // land where they were put.
  drawing->setupTexturedQuadGX(white, kRed);
  // A quad has 4 vertices and 16-bit indices reach 65,535, so 65,536 / 4 = 16,384 quads fit. One
  // more in the same run would wrap round to index 0 and be drawn at the first quad's place.
  for (int i = 0; i < 16384; ++i) {
    drawing->drawTexturedQuad(Vector3(-150.0f, -200.0f, 0.0f), Vector3(4.0f, 4.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  }
  drawing->setupTexturedQuadGX(white, kGreen);
  drawing->drawTexturedQuad(Vector3(100.0f, 100.0f, 0.0f), Vector3(4.0f, 4.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  drawing->setupTexturedQuadGX(white, kBlue);
  drawing->drawTexturedQuad(Vector3(-100.0f, 100.0f, 0.0f), Vector3(4.0f, 4.0f, 0.0f), kUv1, kUv2, kNoPivot, 0.0f);
  drawing->flushRenderQueue();

  EXPECT_EQ(pixel(worldPixel(-148.0f, -198.0f)), kRed);
  EXPECT_EQ(pixel(worldPixel(102.0f, 102.0f)), kGreen);
  EXPECT_EQ(pixel(worldPixel(-98.0f, 102.0f)), kBlue);
  // Starting another run does not bind the texture again.
  EXPECT_EQ(drawing->getLastFlushTextureBinds(), 1u);
}

// A font on a 4 x 4 white page: "A" is a 4 x 4 glyph advancing 6; "B" is not
// defined and shows as a 10 x 10 box.
class Text : public Drawing {
 protected:
  // The page goes into the bundle before a test starts the drivers and calls registerFont.
  void SetUp() override {
    Drawing::SetUp();
    bundleFile("fonts/page.png", PngFixture::rgba(4, 4, std::vector<Colour>(16, kWhite)));
  }
  // Call it only after startWorld or startOverlay, since it loads the page. The texture and glyphs
  // are filled in before the font is handed to the driver, which writes the slot into it.
  void registerFont() {
    font.texture = drawing->loadTexture("fonts/page.png");
    font.glyphs['A'] = Vesk::t_Glyph{0.0f, 1.0f, 4.0f, 4.0f, 0.0f, 0.0f, 6.0f};
    drawing->registerFont(font);
  }
  // Which of the columns x0, x0 + 1, ... show white along the row y.
  std::string row(int32_t x0, int32_t count, int32_t y) const {
    std::string out;
    // Only exact white counts, so a column that is blended or partly covered shows as a dot.
    for (int32_t x = x0; x < x0 + count; ++x) out += pixel(x, y) == kWhite ? '#' : '.';
    return out;
  }
  Vesk::t_FontGlyphs font;
};

TEST_F(Text, QueuedTextDrawsGlyphQuadsAndSkipsCodePointsBeyond16Bits) {
  startOverlay();
  registerFont();
  EXPECT_EQ(font.slot, 0);
  std::wstring text = L"A";
  // Neither this value nor the negative one draws a box or moves the pen: the second A starts at
  // 10 + 6 = 16 and B's box at 22, just as if they were not there.
  text += static_cast<wchar_t>(0x1F600);
  text += static_cast<wchar_t>(-5);
  text += L"AB";
  drawing->queueText(font, text.c_str(), Vector3(10.0f, 10.0f, 0.0f), Vector3(1.0f), kWhite, Vector3(0.0f), 0.0f);
  text.assign(text.size(), L'B');  // the queue keeps its own copy
  drawing->flushRenderQueue();
  EXPECT_EQ(row(8, 34, 12), "..####..####..##########..........");
  // Row 18 is below the 4 rows of an A that starts at 10, but still inside the 10 rows of the box.
  // Row 22 is below both.
  EXPECT_EQ(row(8, 34, 18), "..............##########..........");
  EXPECT_EQ(row(8, 34, 22), "..................................");
}

TEST_F(Text, WorldTextHangsBelowItsPositionAndScales) {
  startWorld();
  registerFont();
  drawing->queueText(font, L"AA", Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 1.0f), kWhite, Vector3(0.0f), 0.0f);
  drawing->flushRenderQueue();
  // The origin is pixel (160, 240). At scale 2 a glyph is 8 wide and the pen moves by 12, so the
  // glyphs fill columns 160 to 167 and 172 to 179. Row 242 is below the origin, row 238 above it.
  EXPECT_EQ(row(158, 26, 242), "..########....########....");
  EXPECT_EQ(row(158, 26, 238), "..........................");
}

TEST_F(Text, DrawnTextAppearsAtOnce) {
  startOverlay();
  registerFont();
  drawing->drawText(font, L"AA", Vector3(10.0f, 10.0f, 0.0f), Vector3(1.0f), kWhite, Vector3(0.0f), 0.0f);
  // Read without a flush, so the glyphs cannot have come from the queue.
  EXPECT_EQ(row(8, 16, 12), "..####..####....");
}

// A line of two million glyphs in the overlay pass: only the glyphs that can
// show are copied into the queue and drawn, however the line lies.
TEST_F(Text, ALongLineCopiesAndDrawsOnlyTheGlyphsInTheView) {
  startOverlay();
  registerFont();
  const std::wstring line(2000000, L'A');  // 12 million points long
  struct Case {
    const char* where;
    Vector3 position;
    Vector3 scale;
    float rotation;
  };
  // The positions are whole numbers smaller in size than 2 to the 24th, so a float holds them
  // exactly even at the far end of the line.
  const Case cases[] = {
      {"starting on the screen", Vector3(10.0f, 10.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"centred on the screen", Vector3(160.0f - 6000000.0f, 240.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"ending on the screen", Vector3(160.0f - 12000000.0f, 240.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"left of the screen", Vector3(-12000100.0f, 240.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"right of the screen", Vector3(400.0f, 240.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"below the screen", Vector3(0.0f, 600.0f, 0.0f), Vector3(1.0f), 0.0f},
      {"turned down the screen", Vector3(160.0f, 0.0f, 0.0f), Vector3(1.0f), 90.0f},
      {"turned and mirrored", Vector3(160.0f, 480.0f, 0.0f), Vector3(-2.0f, 3.0f, 1.0f), 30.0f},
  };
  // The screen's diagonal is under 600 points: 100 glyphs of 6 points at
  // scale 1, and a few on the margins.
  constexpr std::size_t kMostInView = 110;
  for (const Case& c : cases) {
    drawing->queueText(font, line.c_str(), c.position, c.scale, kWhite, Vector3(0.0f), c.rotation);
    const std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
    // One item is queued even when the line lies wholly off the screen; what shrinks is the text
    // stored with it.
    ASSERT_EQ(items.size(), 1u) << c.where;
    EXPECT_LE(drawing->getQueuedText(items[0]).size(), kMostInView) << c.where;
    // getGlyphsDrawn is a running total, so the glyphs of one flush are the difference between two
    // readings.
    const uint64_t before = drawing->getGlyphsDrawn();
    drawing->flushRenderQueue();
    EXPECT_LE(drawing->getGlyphsDrawn() - before, kMostInView) << c.where;

    const uint64_t beforeDrawn = drawing->getGlyphsDrawn();
    // Immediate drawing passes no queue and has to leave out the unseen glyphs by itself.
    drawing->drawText(font, line.c_str(), c.position, c.scale, kWhite, Vector3(0.0f), c.rotation);
    EXPECT_LE(drawing->getGlyphsDrawn() - beforeDrawn, kMostInView) << c.where;
  }
}

// The glyphs left out before the view keep the pen where it was: the end of a
// line that starts far off the screen shows as the same glyphs drawn alone.
TEST_F(Text, AGlyphAfterManyLeftOutLandsWhereTheWholeLinePutsIt) {
  startOverlay();
  registerFont();
  const std::wstring line(100000, L'A');
  // Glyph 99995 lands at x = 10 and the last one, 99999, at 34. Two more show before it: 99994 at
  // 4, and 99993 at -2, of which columns 0 and 1 remain.
  drawing->queueText(font, line.c_str(), Vector3(10.0f - 6.0f * 99995.0f, 10.0f, 0.0f), Vector3(1.0f), kWhite,
                     Vector3(0.0f), 0.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(row(0, 44, 12), "##..####..####..####..####..####..####......");
  drawing->drawText(font, line.c_str(), Vector3(10.0f - 6.0f * 99995.0f, 30.0f, 0.0f), Vector3(1.0f), kWhite,
                    Vector3(0.0f), 0.0f);
  EXPECT_EQ(row(0, 44, 32), "##..####..####..####..####..####..####......");
  // Code points beyond 16 bits among those left out keep the pen too.
  std::wstring mixed;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Goes in before letters 0, 997, 1994 and so on, 101 times in all. If each moved the pen by 6,
    // the end of the line would be 606 points off and outside the row.
    if (i % 997 == 0) mixed += static_cast<wchar_t>(0x1F600);
    mixed += L'A';
  }
  drawing->queueText(font, mixed.c_str(), Vector3(10.0f - 6.0f * 99995.0f, 50.0f, 0.0f), Vector3(1.0f), kWhite,
                     Vector3(0.0f), 0.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(row(0, 44, 52), "##..####..####..####..####..####..####......");
}

TEST_F(Text, TheSeventeenthFontIsRefused) {
  startOverlay();
  registerFont();
  // Fifteen of these take slots 1 to 15 after the fixture's font in slot 0; even without glyphs or
  // a page a font uses up a slot. The sixteenth is the one refused.
  std::vector<Vesk::t_FontGlyphs> others(16);
  for (int i = 0; i < 15; ++i) {
    drawing->registerFont(others[static_cast<std::size_t>(i)]);
    EXPECT_EQ(others[static_cast<std::size_t>(i)].slot, i + 1);
  }
  Vesk::t_FontGlyphs& last = others[15];
  // Given the same page and glyphs as the working font, so the blank row at the end comes from the
  // missing slot and not from an empty font.
  last.texture = font.texture;
  last.glyphs = font.glyphs;
  testing::internal::CaptureStdout();
  drawing->registerFont(last);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: DriverGraphics2d::registerFont: all 16 font slots are taken; the font draws nothing\n");
  EXPECT_EQ(last.slot, -1);
  drawing->queueText(last, L"AA", Vector3(10.0f, 10.0f, 0.0f), Vector3(1.0f), kWhite, Vector3(0.0f), 0.0f);
  drawing->flushRenderQueue();
  EXPECT_EQ(row(8, 16, 12), "................");
}

}  // namespace
