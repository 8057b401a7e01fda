/*
 * Keeps a game's drawing in a texture behind a framebuffer object and copies it to an SDL window
 * on request. After createContext, createFramebuffer loads the driver's entry points, makes the
 * texture at the drawable's size and leaves the framebuffer bound for drawing. present draws that
 * texture as one rotated rectangle while a SavedState holds the game's settings, swaps, and binds
 * the framebuffer again. The GL calls act on whichever context is current, so this one must be
 * current first.
 */
#include "platform/gl/sdl/sdl_gl_view.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <array>
#include <vector>

namespace Vesk::Platform {

namespace {

template <typename Function>
bool load(Function& function, const char* name) {
  function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
  return function != nullptr;
}

// The framebuffer-object entry points, from the context's driver.
struct FramebufferFunctions {
  PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;

  // The qualified name is needed because this member hides the free function. Loading stops at the
  // first missing name, leaving the later pointers null.
  bool load() {
    return Platform::load(genFramebuffers, "glGenFramebuffersOES") &&
           Platform::load(deleteFramebuffers, "glDeleteFramebuffersOES") &&
           Platform::load(bindFramebuffer, "glBindFramebufferOES") &&
           Platform::load(framebufferTexture2D, "glFramebufferTexture2DOES") &&
           Platform::load(checkFramebufferStatus, "glCheckFramebufferStatusOES");
  }
};

// The GL state that drawing the picture to the window changes, read before
// and put back after.
class SavedState {
 public:
  SavedState() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetIntegerv(GL_TEXTURE_ENV_MODE, &environment);
    for (std::size_t i = 0; i < kCapabilities.size(); ++i) enabled[i] = glIsEnabled(kCapabilities[i]);
    for (std::size_t i = 0; i < kArrays.size(); ++i) arrays[i] = glIsEnabled(kArrays[i]);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertexPointer);
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &vertexSize);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &vertexType);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &vertexStride);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &uvPointer);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &uvSize);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &uvType);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_STRIDE, &uvStride);
    // The matrices are kept on GL's own stacks, so each stack needs one free entry and the
    // destructor must pop each once.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }

  ~SavedState() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The buffer goes back first because the pointer calls below take whichever is bound: with
    // none bound, a saved offset of 12 would be read as address 12.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glVertexPointer(vertexSize, static_cast<GLenum>(vertexType), vertexStride, vertexPointer);
    glTexCoordPointer(uvSize, static_cast<GLenum>(uvType), uvStride, uvPointer);
    for (std::size_t i = 0; i < kArrays.size(); ++i) {
      if (arrays[i] == GL_TRUE) {
        glEnableClientState(kArrays[i]);
      } else {
        glDisableClientState(kArrays[i]);
      }
    }
    for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
      if (enabled[i] == GL_TRUE) {
        glEnable(kCapabilities[i]);
      } else {
        glDisable(kCapabilities[i]);
      }
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  }

  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  static constexpr std::array<GLenum, 2> kCapabilities = {GL_TEXTURE_2D, GL_BLEND};
  static constexpr std::array<GLenum, 3> kArrays = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};

  GLint texture = 0;
  GLint arrayBuffer = 0;
  GLint viewport[4] = {};
  GLfloat colour[4] = {};
  GLint environment = GL_MODULATE;
  std::array<GLboolean, kCapabilities.size()> enabled{};
  std::array<GLboolean, kArrays.size()> arrays{};
  void* vertexPointer = nullptr;
  GLint vertexSize = 4;
  GLint vertexType = GL_FLOAT;
  GLint vertexStride = 0;
  void* uvPointer = nullptr;
  GLint uvSize = 4;
  GLint uvType = GL_FLOAT;
  GLint uvStride = 0;
};

class SdlGlContext final : public GlContext {
 public:
  SdlGlContext(SDL_Window* owner, SDL_GLContext newContext) : window(owner), context(newContext) {}

  // The names belong to this context, so it must be current before they are deleted. A nonzero
  // framebuffer also proves that the entry points were loaded.
  ~SdlGlContext() override {
    if (makeCurrent()) {
      if (framebuffer != 0) functions.deleteFramebuffers(1, &framebuffer);
      if (colour != 0) glDeleteTextures(1, &colour);
    }
    SDL_GL_DeleteContext(context);
  }

  SdlGlContext(const SdlGlContext&) = delete;
  SdlGlContext& operator=(const SdlGlContext&) = delete;

  bool makeCurrent() override { return SDL_GL_MakeCurrent(window, context) == 0; }

  uint32_t createFramebuffer() override {
    // Checked before anything is made, so a failed load leaves framebuffer at 0 and present then
    // does nothing.
    if (!functions.load()) return 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    // The default minifying filter expects mipmaps; this texture has only level 0 and would count
    // as incomplete with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    functions.genFramebuffers(1, &framebuffer);
    functions.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    functions.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, colour, 0);
    return functions.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
  }

  int32_t framebufferWidth() const override { return framebuffer != 0 ? width : 0; }
  int32_t framebufferHeight() const override { return framebuffer != 0 ? height : 0; }

  void present() override {
    if (framebuffer == 0) return;
    {
      const SavedState saved;
      functions.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
      glViewport(0, 0, width, height);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // Projection is the identity, so the square turns in clip space, counter-clockwise for
      // positive degrees: 90 takes the corner (1, -1) to (1, 1), and the picture still fills the
      // window.
      glRotatef(viewRotation, 0.0f, 0.0f, 1.0f);
      // With a buffer bound, kCorners and kUvs would be taken as offsets into it, not as
      // addresses.
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      // Blending off and GL_REPLACE below copy the texels as they are, whatever alpha the picture
      // holds or colour the game set.
      glDisable(GL_BLEND);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, colour);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      // As a strip the four corners make two triangles; each -1 pairs with texture coordinate 0
      // and each 1 with 1.
      static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
      static constexpr GLfloat kUvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, kCorners);
      glTexCoordPointer(2, GL_FLOAT, 0, kUvs);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      SDL_GL_SwapWindow(window);
      // SavedState does not cover the framebuffer binding, so it is put back here; drawing after
      // present would otherwise land in the window.
      functions.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    }
  }

  void setViewRotation(float degrees) override { viewRotation = degrees; }

  std::vector<uint8_t> readPixels() override {
    // Four bytes a pixel, multiplied as size_t: 320 by 480 gives 614400. Without a framebuffer
    // both sizes are 0 and the answer is empty.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(framebufferWidth()) *
                                static_cast<std::size_t>(framebufferHeight()) * 4u);
    if (pixels.empty()) return pixels;
    // Rows must come without padding to fit the vector: with an alignment of 8, a width of 3 would
    // take 16 bytes a row instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

 private:
  SDL_Window* window;
  SDL_GLContext context;
  FramebufferFunctions functions;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  int width = 0;
  int height = 0;
  float viewRotation = 0.0f;  // degrees
};

}  // namespace

// SDL applies these to windows and contexts made later, so calling this afterwards changes nothing
// in existing ones.
void SdlGlView::setWindowAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<GlContext> SdlGlView::createContext() {
  if (window == nullptr) return nullptr;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return nullptr;
  return std::make_unique<SdlGlContext>(window, context);
}

}  // namespace Vesk::Platform
