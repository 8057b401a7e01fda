/*
 * Drives the graphics driver on a real GL context and checks what can be observed from outside: GL
 * state, framebuffer pixels, captured stdout, host calls and written PNG files. Most tests call
 * start() for a device size, then beginFrame(), then queue shapes on the 2-D driver, which must be
 * flushed with flushRenderQueue() before pixels are read. The two start-up tests initialise
 * drivers by hand, because start() discards the output and requires success. The drivers are
 * singletons, so tests that start several devices in one body shut them down after each row.
 */
#include "drivers/graphics_driver.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "graphics_fixture.h"

namespace {

using Vesk::Colour;
using Vesk::DriverGraphics;
using Vesk::t_FrameCamera;
using Vesk::Vector3;

// Wraps the array so that a matrix can be returned by value. GL stores matrices by column, so
// m[12], m[13] and m[14] hold the x, y and z translation.
struct Matrix {
  GLfloat m[16];
};

// Needs a current GL context, and `which` must name one of GL's 16-value matrix queries, since
// glGetFloatv writes as many values as the query has.
Matrix matrix(GLenum which) {
  Matrix out{};
  glGetFloatv(which, out.m);
  return out;
}

TEST_F(GraphicsTest, InitialiseLogsTheScreenThenTheDriverAndTakesTheFramebufferSize) {
  // The configured size differs from the view's on purpose: reading back 640 x 960 below proves
  // that the framebuffer size replaced it.
  bundleFile("config.txt", "width 100\nheight 200\n");
  view.emplace(640, 960);
  installedView.emplace(*view);
  // The file system's start-up output is captured and dropped on its own, so the second capture
  // holds the graphics driver's lines alone and can be compared exactly.
  testing::internal::CaptureStdout();
  Vesk::DriverFileSystem::initialise();
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  ASSERT_EQ(DriverGraphics::initialise(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Debug: Vesk::DriverGraphics::initScreen() OK!\nDebug: Vesk::DriverGraphics::initialise() OK!\n");
  DriverGraphics* driver = DriverGraphics::getSingleton();
  EXPECT_EQ(driver->getWidth(), 640.0f);
  EXPECT_EQ(driver->getHeight(), 960.0f);
  EXPECT_EQ(driver->getPixelScale(), 2.0f);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 960);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GraphicsTest, WithoutAContextStartUpFailsWith12AndKeepsTheConfiguredSize) {
  bundleFile("config.txt", "width 100\nheight 200\n");
  testing::internal::CaptureStdout();
  Vesk::DriverFileSystem::initialise();
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  // No view is installed in this test, so start-up gets past initScreen(), whose line is still
  // logged, and then fails before the closing "initialise() OK!" line.
  EXPECT_EQ(DriverGraphics::initialise(), 12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Vesk::DriverGraphics::initScreen() OK!\n");
  // The singleton stays usable after the failed start-up, and the size it reports is the one from
  // config.txt.
  DriverGraphics* driver = DriverGraphics::getSingleton();
  EXPECT_EQ(driver->createFramebuffer(), 22);
  EXPECT_EQ(driver->getWidth(), 100.0f);
  EXPECT_EQ(driver->getHeight(), 200.0f);
  driver->beginFrame(Vector3(1.0f));  // no context: nothing happens
  driver->endFrame();
}

// Both pixel scales: the graphics driver's and the 2-D driver's integer fit.
TEST_F(GraphicsTest, ScreenFitTable) {
  // The fields ending in Int belong to the whole-number scale, the others to the exact one. The
  // adjusts are the margins, in logical points, that centre a 320 x 480 area on the device.
  struct Case {
    int32_t width, height;
    float scaleInt, widthAdjustInt, heightAdjustInt, scale, widthAdjust, heightAdjust;
  };
  // For 1242 x 2688 the exact scale is the smaller of 1242/320 = 3.88125 and 2688/480 = 5.6,
  // leaving (2688/3.88125 - 480)/2 = 106.28 points above. The whole scale is 4, so the device is
  // only 310.5 points wide and the width adjust goes negative: (310.5 - 320)/2 = -4.75.
  const Case cases[] = {
      {640, 1136, 2, 0, 44, 2, 0, 44},
      {768, 1024, 2, 32, 16, 1024.0f / 480.0f, 20, 0},
      {1242, 2688, 4, -4.75f, 96, 3.88125f, 0, 106.28f},
      {640, 960, 2, 0, 0, 2, 0, 0},
      {320, 480, 1, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    start(c.width, c.height);
    EXPECT_EQ(graphics->getPixelScale(), c.scaleInt);
    EXPECT_EQ(drawing->getScaleFactorInt(), c.scaleInt);
    EXPECT_EQ(drawing->getWidthAdjustInt(), c.widthAdjustInt);
    EXPECT_EQ(drawing->getHeightAdjustInt(), c.heightAdjustInt);
    // 768 x 1024 gives a width adjust of 19.999985 in float arithmetic; the
    // 1242 x 2688 height adjust is 106.2802.
    EXPECT_NEAR(drawing->getScaleFactor(), c.scale, 1e-5);
    EXPECT_NEAR(drawing->getWidthAdjust(), c.widthAdjust, 1e-4);
    EXPECT_NEAR(drawing->getHeightAdjust(), c.heightAdjust, 1e-3);
    EXPECT_EQ(drawing->getDeviceWidth(), static_cast<float>(c.width));
    EXPECT_EQ(drawing->getDeviceHeight(), static_cast<float>(c.height));
    // The next row's start() needs the drivers shut down first. The fixture calls TearDown() again
    // after the last row, so the shutdown functions must accept being called twice.
    TearDown();
  }
}

TEST_F(GraphicsTest, WithoutACameraTheStatusBarIsSetOnceAndTheViewMovesBackBy2) {
  start(320, 480);
  graphics->beginFrame(Vector3(1.0f));
  graphics->beginFrame(Vector3(1.0f));
  // Two frames produced one host call: the orientation is sent when it changes, not on each frame.
  ASSERT_EQ(host.statusBarOrientations().size(), 1u);
  EXPECT_EQ(host.statusBarOrientations()[0], Vesk::DriverPlatform::statusBarMask(90.0f, false));

  const Matrix modelView = matrix(GL_MODELVIEW_MATRIX);
  EXPECT_EQ(modelView.m[0], 1.0f);
  EXPECT_EQ(modelView.m[1], 0.0f);
  EXPECT_EQ(modelView.m[12], 0.0f);
  EXPECT_EQ(modelView.m[13], 0.0f);
  EXPECT_EQ(modelView.m[14], -2.0f);

  t_FrameCamera turned;
  // Rotation 0 differs from the 90 degrees used without a camera, so this frame has to send a
  // second orientation.
  turned.rotation = 0.0f;
  graphics->beginFrame(Vector3(1.0f), turned);
  EXPECT_EQ(host.statusBarOrientations().size(), 2u);
}

TEST_F(GraphicsTest, TheProjectionShowsTheDeviceInLogicalPointsDividedByTheZoom) {
  start(640, 960);
  graphics->beginFrame(Vector3(2.0f, 4.0f, 1.0f));
  const Matrix projection = matrix(GL_PROJECTION_MATRIX);
  // left/right = -/+ 320 / (2 * 2) = 80; bottom/top = -/+ 480 / (4 * 2) = 60.
  EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 160.0f);
  EXPECT_FLOAT_EQ(projection.m[5], 2.0f / 120.0f);
  // In an orthographic matrix this entry is -2 / (far - near), so the depth range spans 2000
  // units. The zero translations below hold because the visible area is centred on the origin.
  EXPECT_FLOAT_EQ(projection.m[10], -2.0f / 2000.0f);
  EXPECT_EQ(projection.m[12], 0.0f);
  EXPECT_EQ(projection.m[13], 0.0f);
}

TEST_F(GraphicsTest, TheCameraSnapsToThePixelGridOfTheWholeZoom) {
  struct Case {
    int32_t width, height;
    float zoom;
    Vector3 position;
    Vector3 translation;
  };
  // Positions are rounded down to the grid, then x and y are negated. At pixel scale 2, 2.3
  // becomes floor(4.6)/2 = 2 and gives -2; at scale 1, -3.2 becomes -4 and gives 4. Depth keeps
  // its sign: 4 stays 4, while 0.25 becomes 0.
  const Case cases[] = {
      {320, 480, 0.5f, {10.7f, -3.2f, 4.0f}, {-10.0f, 4.0f, 4.0f}},  // zoom cut to 0: floor
      {640, 960, 1.0f, {10.7f, 2.3f, 0.0f}, {-10.5f, -2.0f, 0.0f}},  // grid of 1/2
      {320, 480, 1.0f, {10.7f, 2.3f, 0.25f}, {-10.0f, -2.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " zoom " << c.zoom);
    start(c.width, c.height);
    t_FrameCamera camera;
    camera.position = c.position;
    graphics->beginFrame(Vector3(c.zoom), camera);
    const Matrix modelView = matrix(GL_MODELVIEW_MATRIX);
    EXPECT_FLOAT_EQ(modelView.m[12], c.translation.x);
    EXPECT_FLOAT_EQ(modelView.m[13], c.translation.y);
    EXPECT_FLOAT_EQ(modelView.m[14], c.translation.z);
    EXPECT_EQ(modelView.m[0], 1.0f);  // no answer to "onGetRotation": no rotation
    TearDown();
  }
}

TEST_F(GraphicsTest, TheCameraEntitysRotationTurnsTheViewAndItsAlphaReachesThe2dDriver) {
  start(320, 480);
  t_FrameCamera camera;
  camera.position = Vector3(0.0f, 0.0f, 0.0f);
  camera.entityRotation = 90.0f;
  camera.alpha = 0.25f;
  graphics->beginFrame(Vector3(1.0f), camera);
  const Matrix modelView = matrix(GL_MODELVIEW_MATRIX);
  // By columns, m[0] is the cosine, m[1] the sine and m[4] the negated sine, so these values mean
  // a quarter turn counter-clockwise.
  EXPECT_NEAR(modelView.m[0], 0.0f, 1e-6);
  EXPECT_NEAR(modelView.m[1], 1.0f, 1e-6);
  EXPECT_NEAR(modelView.m[4], -1.0f, 1e-6);
  EXPECT_EQ(drawing->getAlphaFactor(), 0.25f);

  // The rotation turns the picture: a box right of the centre shows above it.
  drawing->drawRectSolid(Vector3(50.0f, -5.0f, 0.0f), Vector3(60.0f, 5.0f, 0.0f), kRed);
  // The box was queued while the factor was 0.25. The factor must be back at 1 before the flush
  // for the box to come out as full red.
  drawing->setAlphaFactor(1.0f);
  drawing->flushRenderQueue();
  // The box centre (55, 0) turns to (0, 55), which is device pixel (160, 185) on this 320 x 480
  // screen; its unrotated place must stay black.
  EXPECT_EQ(pixel(worldPixel(0.0f, 55.0f)), kRed);
  EXPECT_EQ(pixel(worldPixel(55.0f, 0.0f)), kBlack);
}

TEST_F(GraphicsTest, EveryFrameStartsOpaqueBlackWhateverTheClearColour) {
  start(320, 480);
  drawing->setClearColour(Colour(10, 20, 30, 40));
  graphics->beginFrame(Vector3(1.0f));
  EXPECT_EQ(pixel(0, 0), kBlack);
  // beginFrame() clears to its own black without overwriting the colour stored in the 2-D driver.
  EXPECT_EQ(drawing->getClearColour(), Colour(10, 20, 30, 40));
}

TEST_F(GraphicsTest, RenderStylesSetTheTextureEnvironment) {
  start(320, 480);
  struct Case {
    const char* name;
    GLint mode;
    GLfloat colour[4];
  };
  // Each row follows the rows above it: names outside the table change nothing.
  const Case cases[] = {
      {"Dark", GL_BLEND, {0.5f, 0.0f, 0.0f, 0.5f}},
      {"dark", GL_BLEND, {0.5f, 0.0f, 0.0f, 0.5f}},
      {"Default", GL_MODULATE, {0.5f, 0.0f, 0.0f, 0.5f}},
      {"Ghosty", GL_BLEND, {0.0f, 0.0f, 0.5f, 0.0f}},
      {"Default ", GL_BLEND, {0.0f, 0.0f, 0.5f, 0.0f}},
      {"Negative", GL_BLEND, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"Default", GL_MODULATE, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from opaque black, so the transparent black checked at the end of the row comes from
    // setRenderStyle(), even for a name it does not know.
    graphics->beginFrame(Vector3(1.0f));
    graphics->setRenderStyle(c.name);
    GLint mode = 0;
    GLfloat colour[4] = {};
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    EXPECT_EQ(mode, c.mode);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], c.colour[i]) << i;
    EXPECT_EQ(pixel(0, 0), Colour(0, 0, 0, 0));  // cleared to transparent black
  }
}

// With GL_BLEND the drawn colour is fragment * (1 - texel) + environment *
// texel, so "Negative" with a white fragment inverts the texture and "Dark"
// adds half red.
TEST_F(GraphicsTest, RenderStylesChangeTheDrawnPicture) {
  bundleFile("textures/quarters.png", PngFixture::rgba(2, 2, {kRed, kGreen, kBlue, Colour(64, 128, 192, 255)}));
  start(320, 480);
  const uint32_t texture = drawing->loadTexture("textures/quarters.png");
  struct Case {
    const char* style;
    Colour topLeft, bottomRight;
  };
  // Worked for the last texel (64, 128, 192): "Negative" gives 255 - 64 = 191, 127 and 63. "Dark"
  // adds half the texel's red, 191 + 32 = 223, and leaves green and blue as in "Negative".
  const Case cases[] = {
      {"Default", kRed, Colour(64, 128, 192, 255)},
      {"Negative", Colour(0, 255, 255, 255), Colour(191, 127, 63, 255)},
      {"Dark", Colour(128, 255, 255, 255), Colour(223, 127, 63, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // The style goes first because setting it clears the framebuffer; set after drawing, it would
    // wipe the quad.
    graphics->setRenderStyle(c.style);
    graphics->beginFrame(Vector3(1.0f));
    drawing->setupTexturedQuadGX(texture, kWhite);
    drawing->drawTexturedQuad(Vector3(-40.0f, -40.0f, 0.0f), Vector3(80.0f, 80.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                              Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    drawing->flushRenderQueue();
    // One step of rounding in the texture environment and the blend.
    EXPECT_TRUE(coloursNear(pixel(worldPixel(-20.0f, 20.0f)), c.topLeft, 1));
    EXPECT_TRUE(coloursNear(pixel(worldPixel(20.0f, -20.0f)), c.bottomRight, 1));
  }
  graphics->setRenderStyle("Default");
}

TEST_F(GraphicsTest, AScreenshotReplacesThePresentAndItsFirstRowIsTheTop) {
  start(320, 480);
  graphics->beginFrame(Vector3(1.0f));
  drawing->beginOverlay(Vector3(1.0f));
  drawing->drawRectSolid(Vector3(0.0f, 0.0f, 0.0f), Vector3(320.0f, 10.0f, 0.0f), kRed);
  // Drawn half transparent at the bottom edge, so the file's last rows show both the row order and
  // what happens to alpha.
  drawing->drawRectSolid(Vector3(0.0f, 470.0f, 0.0f), Vector3(320.0f, 480.0f, 0.0f), Colour(0, 255, 0, 128));
  drawing->flushRenderQueue();
  drawing->endOverlay();
  graphics->endFrame();
  EXPECT_EQ(view->presentCount(), 1);

  // The request only arms the driver; the next endFrame() writes the file in place of presenting.
  // No frame is begun in between, so the shot shows the picture drawn above.
  graphics->requestScreenshot("shot.png");
  EXPECT_TRUE(graphics->isTakingScreenshot());
  graphics->endFrame();
  EXPECT_FALSE(graphics->isTakingScreenshot());
  EXPECT_EQ(view->presentCount(), 1);
  EXPECT_EQ(graphics->getLastScreenshotPath(), root.pathOf("documents/shot.png"));

  const PngFixture::RgbImage shot = PngFixture::readFile(root.pathOf("documents/shot.png"));
  EXPECT_EQ(shot.width, 320u);
  EXPECT_EQ(shot.height, 480u);
  EXPECT_EQ(shot.sourceFormat, PNG_FORMAT_RGB);  // no alpha channel in the file
  EXPECT_EQ(shot.at(0, 0), kRed);
  // At scale 1 points equal pixels, so the red strip fills rows 0 to 9 and row 10 is the first
  // black one.
  EXPECT_EQ(shot.at(319, 9), kRed);
  EXPECT_EQ(shot.at(0, 10), kBlack);
  // Half-transparent green over black: the alpha is dropped, not kept.
  EXPECT_TRUE(coloursNear(shot.at(5, 479), Colour(0, 128, 0, 255), 1));

  // The request was used up by one frame, so presenting resumes here.
  graphics->endFrame();
  EXPECT_EQ(view->presentCount(), 2);
}

// The view turned upside down turns the screenshot, the picture shown: each
// pixel of it is the upright one's pixel mirrored through the centre. A
// quarter turn (which the game never makes) leaves it upright.
TEST_F(GraphicsTest, AHalfTurnedViewTurnsTheScreenshot) {
  start(320, 480);
  // The two rectangles differ in colour, size and distance from their corners, so a half turn
  // cannot be mistaken for a flip or for an unchanged picture.
  auto shoot = [&](float degrees, const char* name) {
    graphics->setViewRotation(degrees);
    graphics->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f));
    drawing->drawRectSolid(Vector3(0.0f, 0.0f, 0.0f), Vector3(40.0f, 10.0f, 0.0f), kRed);
    drawing->drawRectSolid(Vector3(300.0f, 400.0f, 0.0f), Vector3(320.0f, 480.0f, 0.0f), Colour(0, 0, 255, 255));
    drawing->flushRenderQueue();
    drawing->endOverlay();
    graphics->requestScreenshot(name);
    graphics->endFrame();
    return PngFixture::readFile(root.pathOf(std::string("documents/") + name));
  };
  const PngFixture::RgbImage upright = shoot(0.0f, "upright.png");
  const PngFixture::RgbImage turned = shoot(180.0f, "turned.png");
  const PngFixture::RgbImage quarter = shoot(90.0f, "quarter.png");
  // Taken after the turned shots to show that setting the rotation to 0 leaves nothing of them
  // behind.
  const PngFixture::RgbImage back = shoot(0.0f, "back.png");
  ASSERT_EQ(turned.width, 320u);
  ASSERT_EQ(turned.height, 480u);
  EXPECT_EQ(upright.at(0, 0), kRed);
  EXPECT_EQ(turned.at(319, 479), kRed);
  EXPECT_EQ(turned.at(0, 0), Colour(0, 0, 255, 255));
  // Counted rather than checked pixel by pixel, so a failure prints one number instead of up to
  // 153,600 messages.
  int mismatches = 0;
  for (uint32_t y = 0; y < 480; ++y) {
    for (uint32_t x = 0; x < 320; ++x) {
      // For example, turned (319, 479) must equal upright (0, 0), the red corner.
      if (!(turned.at(x, y) == upright.at(319 - x, 479 - y))) ++mismatches;
      if (!(quarter.at(x, y) == upright.at(x, y)) || !(back.at(x, y) == upright.at(x, y))) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(GraphicsTest, AScreenshotThatCannotBeWrittenSaysSo) {
  start(320, 480);
  graphics->requestScreenshot("missing-folder/shot.png");
  // Capture begins after the request because the write, and so the error line, happens in
  // endFrame().
  testing::internal::CaptureStdout();
  graphics->endFrame();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Cannot write the screenshot \"" + root.pathOf("documents/missing-folder/shot.png") + "\"\n");
  // A failed write leaves the path empty, and the check below shows that the driver does not
  // create the absent folder.
  EXPECT_EQ(graphics->getLastScreenshotPath(), "");
  EXPECT_FALSE(std::filesystem::exists(root.pathOf("documents/missing-folder")));
}

}  // namespace
