// The graphics driver: the OpenGL ES 1.1 context and the one framebuffer the
// game draws into, the world pass's projection and camera, the render style
// (the texture environment), presenting, and the screenshot. The context comes
// from the installed Platform::GlView; the device size from "config.txt" until
// the framebuffer exists, then from the framebuffer. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/singleton.h"
#include "core/vector3.h"

namespace Vesk {

namespace Platform {
class GlContext;
}

// What beginFrame needs of the world camera. The engine fills it in each frame
// from its active camera; the defaults are the values without one.
struct t_FrameCamera {
  // The camera's rotation in degrees, passed on to the status bar.
  float rotation = 90.0f;
  // Multiplied into every item of the world pass's queue.
  float alpha = 1.0f;
  // The camera entity's position; none without a camera entity.
  std::optional<Vector3> position;
  // The entity's answer to "onGetRotation" in degrees, when it gave one.
  std::optional<float> entityRotation;
};

class DriverGraphics : public Singleton<DriverGraphics> {
 public:
  // Makes the driver (replacing an earlier one) with the context and its
  // framebuffer; 0, or 12 when no context can be made.
  static int32_t initialise();

  // The context, framebuffer object, fixed GL state and pixel scale; 0, or 22
  // when no context can be made.
  int32_t createFramebuffer();

  // Opens the world pass: projection for the zoom (x and y used), camera
  // rotation and position snapped to the pixel grid, clear to opaque black.
  void beginFrame(const Vector3& zoom, const t_FrameCamera& camera = {});
  // Presents the frame, or, when a screenshot is pending, writes it instead.
  void endFrame();

  // "Default", "Dark", "Ghosty" or "Negative" (exact) set the texture
  // environment; any name then clears the colour buffer to transparent black.
  void setRenderStyle(const std::string& name);

  // The next endFrame writes its frame as an RGB PNG file instead of presenting
  // it: a relative path is taken inside the Documents folder.
  void requestScreenshot(const std::string& path);
  bool isTakingScreenshot() const { return screenshotPending; }
  // Where the last screenshot went; empty until one has been written.
  const std::string& getLastScreenshotPath() const { return lastScreenshotPath; }

  // The view turned by degrees about its centre (the platform driver's
  // rotateView): the context shows the picture turned, and a screenshot,
  // being of the picture shown, is turned too when the turn is a half turn
  // (the only turns the game makes); other angles leave it upright.
  void setViewRotation(float degrees);

  // Stored for the script API; nothing reads it.
  void setClearBackBuffer(bool clear) { clearBackBuffer = clear; }

  // Device pixels: the configured size until the framebuffer exists, then the
  // framebuffer's.
  float getWidth() const { return width; }
  float getHeight() const { return height; }
  // Whole device pixels per logical point.
  float getPixelScale() const { return pixelScale; }

  // min(floor(height / 480 + 0.5), floor(width / 320 + 0.5)) for a device of
  // that size in pixels.
  static float wholePixelScale(float deviceWidth, float deviceHeight);

  ~DriverGraphics();

 private:
  friend class Singleton<DriverGraphics>;
  DriverGraphics();

  void writeScreenshot();

  float height = 480.0f;
  float width = 320.0f;
  float pixelScale = 1.0f;
  float lastRotation = 0.0f;
  float viewRotation = 0.0f;  // degrees
  bool clearBackBuffer = false;
  std::unique_ptr<Platform::GlContext> context;
  bool screenshotPending = false;
  std::string screenshotPath;
  std::string lastScreenshotPath;
};

}  // namespace Vesk
