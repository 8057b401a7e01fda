// The file-system, platform, graphics and 2-D drawing drivers over a headless
// EGL view (real Mesa GLES 1.1, llvmpipe without a GPU) and a fresh bundle
// holding "textures/white.png". Pixels are read back from the framebuffer with
// y counted from the top.
#pragma once

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/colour.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"
#include "png_fixture.h"

namespace Vesk {
inline void PrintTo(const Colour& c, std::ostream* os) {
  *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace Vesk

class GraphicsTest : public testing::Test {
 protected:
  static constexpr Vesk::Colour kRed{255, 0, 0, 255};
  static constexpr Vesk::Colour kGreen{0, 255, 0, 255};
  static constexpr Vesk::Colour kBlue{0, 0, 255, 255};
  static constexpr Vesk::Colour kWhite{255, 255, 255, 255};
  static constexpr Vesk::Colour kBlack{0, 0, 0, 255};

  void SetUp() override {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("documents");
    bundleFile("textures/white.png", PngFixture::rgba(1, 1, {kWhite}));
  }

  void TearDown() override {
    Vesk::DriverGraphics2d::shutdown();
    Vesk::DriverGraphics::shutdown();
    Vesk::DriverPlatform::shutdown();
    Vesk::DriverFileSystem::shutdown();
  }

  void bundleFile(const std::string& name, const std::string& contents) { root.write("bundle/" + name, contents); }

  // Starts the drivers on a device of width x height pixels.
  void start(int32_t width, int32_t height) {
    view.emplace(width, height);
    installedView.emplace(*view);
    testing::internal::CaptureStdout();
    Vesk::DriverFileSystem::initialise();
    Vesk::DriverPlatform::initialise();
    const int32_t graphicsResult = Vesk::DriverGraphics::initialise();
    Vesk::DriverGraphics2d::initialise();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(graphicsResult, 0);
    graphics = Vesk::DriverGraphics::getSingleton();
    drawing = Vesk::DriverGraphics2d::getSingleton();
    deviceWidth = width;
    deviceHeight = height;
  }

  // The framebuffer pixel at (x, y), y counted from the top.
  static Vesk::Colour pixelAt(int32_t x, int32_t y, int32_t height) {
    uint8_t p[4] = {};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
  Vesk::Colour pixel(int32_t x, int32_t y) const { return pixelAt(x, y, deviceHeight); }

  // Where a point of either pass lands, in device pixels from the top-left.
  struct Pixel {
    int32_t x;
    int32_t y;
  };
  // World pass, zoom 1, no camera.
  Pixel worldPixel(float x, float y) const {
    const float s = graphics->getPixelScale();
    return {static_cast<int32_t>(deviceWidth / 2.0f + x * s), static_cast<int32_t>(deviceHeight / 2.0f - y * s)};
  }
  // Overlay pass, zoom 1.
  Pixel overlayPixel(float x, float y) const {
    const float s = drawing->getScaleFactor();
    return {static_cast<int32_t>((x + drawing->getWidthAdjust()) * s),
            static_cast<int32_t>((y + drawing->getHeightAdjust()) * s)};
  }
  Vesk::Colour pixel(Pixel p) const { return pixel(p.x, p.y); }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installedHost{host};
  std::optional<Vesk::Platform::EglHeadlessView> view;
  std::optional<Vesk::Platform::ScopedGlView> installedView;
  Vesk::DriverGraphics* graphics = nullptr;
  Vesk::DriverGraphics2d* drawing = nullptr;
  int32_t deviceWidth = 0;
  int32_t deviceHeight = 0;
};

// Colours compare by red, green and blue within a tolerance (blending rounds).
// The framebuffer's alpha is blended as well and shows nowhere, so it is not
// compared.
inline testing::AssertionResult coloursNear(const Vesk::Colour& actual, const Vesk::Colour& expected, int tolerance) {
  const int d[3] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b};
  for (int v : d) {
    if (v > tolerance || v < -tolerance) {
      return testing::AssertionFailure() << "got " << testing::PrintToString(actual) << ", expected "
                                         << testing::PrintToString(expected) << " within " << tolerance;
    }
  }
  return testing::AssertionSuccess();
}
