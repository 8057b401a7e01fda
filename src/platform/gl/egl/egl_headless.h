// A GL view without a window: OpenGL ES 1.1 contexts made through EGL on the
// Mesa surfaceless platform when it exists (no display server, no GPU needed:
// llvmpipe renders), else on the default display with a 1x1 pbuffer to be
// current on. Every picture lives in the context's framebuffer object of the
// size given here. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gl/gl_context.h"

namespace Vesk::Platform {

class EglHeadlessView final : public GlView {
 public:
  // The drawable's size in pixels; each is at least 1.
  EglHeadlessView(int32_t width, int32_t height);

  std::unique_ptr<GlContext> createContext() override;

  // How many frames the contexts of this view have presented so far.
  int presentCount() const { return presents; }

 private:
  friend class EglHeadlessContext;

  int32_t width;
  int32_t height;
  int presents = 0;
};

}  // namespace Vesk::Platform
