/*
 * Brings up the GL context and framebuffer, opens each frame with a projection and camera
 * transform, and closes it by presenting or by saving a PNG. initialise has to run first:
 * createFramebuffer replaces the configured size with the framebuffer's and derives pixelScale, on
 * which beginFrame bases both the visible area and the camera's grid. Without a context,
 * beginFrame and endFrame do nothing. A screenshot request only stores a path and a flag, which
 * the next endFrame picks up.
 */
#include "drivers/graphics_driver.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/numeric.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/platform_driver.h"
#include "drivers/png_image.h"
#include "platform/gl/gl_context.h"
#include "platform/host/files.h"
#include "services/config_file.h"
#include "services/file_system.h"

namespace Vesk {

namespace {

constexpr float kLogicalWidth = 320.0f;
constexpr float kLogicalHeight = 480.0f;
constexpr float kDepthRange = 1000.0f;

// Swaps row i with row h - 1 - i: GL's rows run bottom-up, a PNG's top-down.
void flipRows(std::vector<uint8_t>& pixels, std::size_t rowBytes, std::size_t rows) {
  std::vector<uint8_t> swap(rowBytes);
  // With an odd number of rows the middle one stays where it is.
  for (std::size_t i = 0; i < rows / 2; ++i) {
    uint8_t* top = pixels.data() + i * rowBytes;
    uint8_t* bottom = pixels.data() + (rows - 1 - i) * rowBytes;
    std::memcpy(swap.data(), top, rowBytes);
    std::memcpy(top, bottom, rowBytes);
    std::memcpy(bottom, swap.data(), rowBytes);
  }
}

// Turns RGBA pixels by 180 degrees: the last pixel becomes the first.
void turnHalfWay(std::vector<uint8_t>& pixels) {
  const std::size_t count = pixels.size() / 4u;
  // Reversing the order of whole pixels reverses rows and columns at once, which is a half turn.
  // The four bytes of a pixel keep their order.
  for (std::size_t i = 0; i < count / 2; ++i) {
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(i * 4u),
                     pixels.begin() + static_cast<std::ptrdiff_t>(i * 4u + 4u),
                     pixels.begin() + static_cast<std::ptrdiff_t>((count - 1 - i) * 4u));
  }
}

}  // namespace

DriverGraphics::DriverGraphics() {
  ConfigFile config("config.txt", true);
  height = config.get("height", kLogicalHeight);
  width = config.get("width", kLogicalWidth);
}

DriverGraphics::~DriverGraphics() = default;

// Each side is rounded to the nearest whole scale and the smaller wins: 750 by 1334 gives
// floor(2.84) = 2 across and floor(3.28) = 3 down, so 2. A side under half its logical length
// gives 0.
float DriverGraphics::wholePixelScale(float deviceWidth, float deviceHeight) {
  return std::fmin(std::floor(deviceHeight / kLogicalHeight + 0.5f), std::floor(deviceWidth / kLogicalWidth + 0.5f));
}

int32_t DriverGraphics::initialise() {
  DriverGraphics* driver = create();
  log(LOG_DEBUG, "Vesk::DriverGraphics::initScreen() OK!\n");
  if (driver->createFramebuffer() != 0) return 12;
  // The platform is told only once the context is current and the framebuffer has been set up;
  // after a failure it is not told at all.
  if (DriverPlatform* platform = DriverPlatform::getSingleton()) platform->onGraphicsReady();
  glEnable(GL_TEXTURE_2D);
  glViewport(0, 0, toInt32(driver->width), toInt32(driver->height));
  log(LOG_DEBUG, "Vesk::DriverGraphics::initialise() OK!\n");
  return 0;
}

int32_t DriverGraphics::createFramebuffer() {
  Platform::GlView* view = Platform::glView();
  context = view != nullptr ? view->createContext() : nullptr;
  if (context == nullptr || !context->makeCurrent()) {
    // A context that cannot be made current is dropped, so the null checks in the frame methods
    // cover this case too.
    context.reset();
    return 22;
  }
  const uint32_t status = context->createFramebuffer();
  width = static_cast<float>(context->framebufferWidth());
  height = static_cast<float>(context->framebufferHeight());
  if (status != GL_FRAMEBUFFER_COMPLETE_OES)
    std::fprintf(stderr, "failed to make complete framebuffer object %x\n", static_cast<unsigned>(status));

  glClearColor(0.0f, 0.0f, 0.0f, 255.0f);  // GL clamps the alpha to 1
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pixelScale = wholePixelScale(width, height);
  return 0;
}

void DriverGraphics::beginFrame(const Vector3& zoom, const t_FrameCamera& camera) {
  if (context == nullptr) return;
  context->makeCurrent();

  // The platform is called only when the angle changes. lastRotation starts at 0, so the default
  // camera's 90 degrees is passed on in the first frame.
  if (camera.rotation != lastRotation) {
    if (DriverPlatform* platform = DriverPlatform::getSingleton()) platform->setStatusBarOrientation(camera.rotation);
    lastRotation = camera.rotation;
  }

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Half the visible width in logical units: 640 pixels at scale 2 and zoom 1 give 320 / 2 = 160,
  // so x runs from -160 to 160; zoom 2 halves that to 80. Both zoom factors must be non-zero.
  const float halfWidth = (width / 2.0f) / (zoom.x * pixelScale);
  const float halfHeight = (height / 2.0f) / (zoom.y * pixelScale);
  glOrthof(-halfWidth, halfWidth, -halfHeight, halfHeight, -kDepthRange, kDepthRange);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  if (DriverGraphics2d* drawing = DriverGraphics2d::getSingleton()) drawing->setAlphaFactor(camera.alpha);

  Vector3 p(0.0f, 0.0f, -2.0f);
  if (camera.position) {
    p = *camera.position;
    // Issued before the translation below, so vertices are first moved relative to the camera and
    // then turned, which makes the world turn about the view's centre.
    if (camera.entityRotation) glRotatef(*camera.entityRotation, 0.0f, 0.0f, 1.0f);
  }
  // The zoom is cut to a whole number before it scales the grid: every zoom
  // below 1 floors the camera to whole units.
  const int32_t grid = toInt32(pixelScale * static_cast<float>(toInt32(zoom.x)));
  // With a pixel scale of 2 and a zoom of 1.5 the grid is 2 * 1 = 2.
  p.snap(grid);
  glTranslatef(-p.x, -p.y, p.z);

  // Set again in each frame because setRenderStyle leaves a transparent clear colour behind.
  glClearColor(0.0f, 0.0f, 0.0f, 255.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DriverGraphics::endFrame() {
  if (context == nullptr) return;
  if (!screenshotPending) {
    context->present();
    return;
  }
  // Cleared before writing, so a failed screenshot is not retried and the next frame is presented
  // as usual.
  screenshotPending = false;
  writeScreenshot();
}

// A second request before endFrame replaces the first one's path.
void DriverGraphics::requestScreenshot(const std::string& path) {
  screenshotPending = true;
  screenshotPath = path;
}

void DriverGraphics::setViewRotation(float degrees) {
  viewRotation = degrees;
  if (context != nullptr) context->setViewRotation(degrees);
}

void DriverGraphics::writeScreenshot() {
  std::string path = screenshotPath;
  if (path.empty() || path.front() != '/') {
    DriverFileSystem* files = DriverFileSystem::getSingleton();
    if (files == nullptr) {
      log(LOG_ERROR, "Cannot write the screenshot \"%s\": no Documents folder\n", path.c_str());
      return;
    }
    path = files->getDocumentPath(path);
  }
  const auto w = static_cast<uint32_t>(context->framebufferWidth());
  const auto h = static_cast<uint32_t>(context->framebufferHeight());
  std::vector<uint8_t> pixels = context->readPixels();
  std::vector<uint8_t> file;
  // A read of any other size leaves file empty, so it ends in the same error as a failed encode or
  // write.
  if (pixels.size() == static_cast<std::size_t>(w) * h * 4u) {
    flipRows(pixels, static_cast<std::size_t>(w) * 4u, h);
    // remainder brings the angle into -180 to 180, and a half turn can come out with either sign:
    // 180 stays 180 while 540 becomes -180.
    if (std::fabs(std::remainder(viewRotation, 360.0f)) == 180.0f) turnHalfWay(pixels);
    encodePngRgb(pixels.data(), w, h, file);
  }
  if (file.empty() || !Platform::writeFileAtomically(path, file.data(), file.size())) {
    log(LOG_ERROR, "Cannot write the screenshot \"%s\"\n", path.c_str());
    return;
  }
  lastScreenshotPath = path;
}

void DriverGraphics::setRenderStyle(const std::string& name) {
  struct Style {
    const char* name;
    GLint mode;
    bool setsColour;
    GLfloat colour[4];
  };
  // GL_BLEND mixes per channel as fragment * (1 - texel) + colour * texel. With a white fragment
  // and a texel of 0.8, "Negative" gives 0.2, and "Dark" gives 0.2 + 0.4 = 0.6 in red.
  static const Style kStyles[] = {
      {"Default", GL_MODULATE, false, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"Dark", GL_BLEND, true, {0.5f, 0.0f, 0.0f, 0.5f}},
      {"Ghosty", GL_BLEND, true, {0.0f, 0.0f, 0.5f, 0.0f}},
      {"Negative", GL_BLEND, true, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  // An unknown name matches no entry and leaves the texture environment as it was.
  for (const Style& style : kStyles) {
    if (name != style.name) continue;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, style.mode);
    if (style.setsColour) glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, style.colour);
    break;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace Vesk
