// A GL view in an SDL2 window: OpenGL ES 1.1 contexts of SDL2 on the
// window, which must have been made with SdlGlView::setWindowAttributes in
// force. As on the device everything is drawn into a framebuffer object of
// the window's drawable size (its colour a texture here); present draws that
// texture over the window's own framebuffer and swaps, leaving the GL state
// as the game set it. Main thread only.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/gl/gl_context.h"

namespace Vesk::Platform {

class SdlGlView final : public GlView {
 public:
  // Asks SDL2 for OpenGL ES 1.1 with 8-bit RGBA; call after SDL_Init and
  // before the window is made.
  static void setWindowAttributes();

  // The window is borrowed and must outlive the view and its contexts.
  explicit SdlGlView(SDL_Window* drawable) : window(drawable) {}

  std::unique_ptr<GlContext> createContext() override;

 private:
  SDL_Window* window;
};

}  // namespace Vesk::Platform
