// The seam between the graphics driver and the GL context it draws with: the
// view (the drawable that contexts are made for) and the OpenGL ES 1.1 context
// itself. The engine always draws into a framebuffer object that the context
// makes and then presents it, as on the device. app/main.cpp (or a test
// fixture) installs one view with ScopedGlView before the graphics driver
// starts. Implementations: EglHeadlessView in egl/ (no window: a surfaceless
// context on Mesa, else a tiny pbuffer); a windowed one joins it beside the
// desktop host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Vesk::Platform {

class GlContext {
 public:
  virtual ~GlContext() = default;

  // Makes this context current on the calling thread; false when it cannot be.
  virtual bool makeCurrent() = 0;

  // Makes the framebuffer object everything is drawn into: one RGBA colour
  // renderbuffer of the drawable's size, no depth buffer, and leaves both bound.
  // Returns the framebuffer status (GL_FRAMEBUFFER_COMPLETE_OES when it can be
  // drawn into), or 0 when the framebuffer functions are missing. Called once.
  virtual uint32_t createFramebuffer() = 0;

  // The colour renderbuffer's size in pixels as GL reports it; 0 before
  // createFramebuffer.
  virtual int32_t framebufferWidth() const = 0;
  virtual int32_t framebufferHeight() const = 0;

  // Shows the framebuffer's picture. A headless context has nowhere to show it
  // and does not wait for the frame: readPixels does.
  virtual void present() = 0;
  // The device's view transform: present() shows the picture turned by
  // degrees about its centre (0 at the start). The framebuffer and readPixels
  // stay unturned.
  virtual void setViewRotation(float degrees) = 0;

  // The framebuffer's pixels as RGBA bytes, framebufferWidth() x
  // framebufferHeight() of them in GL's row order: the bottom row first.
  virtual std::vector<uint8_t> readPixels() = 0;
};

class GlView {
 public:
  virtual ~GlView() = default;

  // A new OpenGL ES 1.1 context for this view's drawable; null when none can
  // be made. The caller owns it and must destroy it before the view.
  virtual std::unique_ptr<GlContext> createContext() = 0;
};

// The installed view, or null when none is. Borrowed: the installer keeps it
// alive for as long as it stays installed.
GlView* glView();

// Installs a view for this object's lifetime, then puts back the one that was
// installed before (test fixtures, main()).
class ScopedGlView {
 public:
  explicit ScopedGlView(GlView& installed);
  ~ScopedGlView();
  ScopedGlView(const ScopedGlView&) = delete;
  ScopedGlView& operator=(const ScopedGlView&) = delete;

 private:
  GlView* previous;
};

}  // namespace Vesk::Platform
