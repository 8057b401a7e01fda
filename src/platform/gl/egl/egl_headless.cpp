/*
 * Makes OpenGL ES 1.1 contexts that need no window, and draws into a renderbuffer instead of a
 * surface. The first createContext() opens a display that the whole process then shares; each
 * context borrows it and refers back to its view for the drawable's size and the count of
 * presented frames. A context has to be made current before createFramebuffer(), which looks up
 * the extension functions and sets the size that readPixels() later relies on.
 */
#include "platform/gl/egl/egl_headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <string_view>

namespace Vesk::Platform {

namespace {

// Compares whole space-separated names, since a plain substring search would find EGL_A inside
// EGL_AB. A null list, which eglQueryString returns on failure, counts as having no extensions.
bool hasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    // For the last name end is npos: substr then takes all that remains, and the loop stops before
    // end + 1 could wrap to 0.
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// Prefers Mesa's surfaceless platform and falls back to the default display when the extension,
// its entry point or the display itself is not available. The result is not initialised yet;
// sharedDisplay() does that.
EGLDisplay openDisplay() {
  // Extensions asked for without a display are those of the client library, which tell whether the
  // platform can be chosen before any display exists.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
      EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display != EGL_NO_DISPLAY) return display;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// One EGL display for the process, opened by the first context and kept:
// eglTerminate would end every context on it at once, and Mesa's driver,
// unloaded by it, leaves allocations behind that nothing can free.
struct SharedDisplay {
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;  // contexts may be current without a surface
};

// Null when no display can be opened.
const SharedDisplay* sharedDisplay() {
  // The static's initialiser runs once, even with several callers, so a failure is remembered too:
  // later calls return null without trying again.
  static const SharedDisplay shared = [] {
    SharedDisplay opened;
    EGLDisplay display = openDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) return opened;
    opened.display = display;
    // This is separate from the surfaceless platform tested in openDisplay(): it says whether a
    // context can be made current with no surface, and so whether createContext() needs a pbuffer.
    opened.surfaceless = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    return opened;
  }();
  return shared.display != EGL_NO_DISPLAY ? &shared : nullptr;
}

// The framebuffer-object entry points: libGLESv1_CM does not export them.
struct FramebufferFunctions {
  PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getRenderbufferParameteriv = nullptr;

  // Looks up all the functions before testing them, so a false result can leave some pointers
  // null; createFramebuffer() then returns before calling one.
  bool load() {
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(eglGetProcAddress("glGenRenderbuffersOES"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(eglGetProcAddress("glBindRenderbufferOES"));
    renderbufferStorage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(eglGetProcAddress("glRenderbufferStorageOES"));
    framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(eglGetProcAddress("glFramebufferRenderbufferOES"));
    checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
    getRenderbufferParameteriv = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>(
        eglGetProcAddress("glGetRenderbufferParameterivOES"));
    return genFramebuffers && bindFramebuffer && genRenderbuffers && bindRenderbuffer && renderbufferStorage &&
           framebufferRenderbuffer && checkFramebufferStatus && getRenderbufferParameteriv;
  }
};

}  // namespace

class EglHeadlessContext final : public GlContext {
 public:
  EglHeadlessContext(EglHeadlessView& owner, EGLContext newContext, EGLSurface newSurface)
      : view(owner), context(newContext), surface(newSurface) {}

  ~EglHeadlessContext() override {
    // The pointer cannot be null here, because a context is only made once the shared display has
    // opened, and that display is never closed.
    EGLDisplay display = sharedDisplay()->display;
    // EGL puts off destroying a context that is still current, so it is released first, after its
    // outstanding drawing has finished. Another context that is current on this thread is left
    // alone.
    if (eglGetCurrentContext() == context) {
      glFinish();
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    // The surface exists only where contexts cannot be current without one. The framebuffer
    // objects need no deletion of their own, as the context shares its objects with no other and
    // they go with it.
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  }

  EglHeadlessContext(const EglHeadlessContext&) = delete;
  EglHeadlessContext& operator=(const EglHeadlessContext&) = delete;

  bool makeCurrent() override {
    return eglMakeCurrent(sharedDisplay()->display, surface, surface, context) == EGL_TRUE;
  }

  uint32_t createFramebuffer() override {
    if (!functions.load()) return 0;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    functions.genFramebuffers(1, &framebuffer);
    functions.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    functions.genRenderbuffers(1, &renderbuffer);
    functions.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
    // Storage goes to the renderbuffer bound just above, so the bind must come first. The size is
    // the view's, not that of the 1x1 pbuffer.
    functions.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, view.width, view.height);
    functions.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                      renderbuffer);
    // Reads back the size GL actually allocated; readPixels() sizes its buffer from these values,
    // not from the view.
    functions.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    functions.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    return functions.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
  }

  int32_t framebufferWidth() const override { return width; }
  int32_t framebufferHeight() const override { return height; }

  // Nothing shows the picture, so the frame's work is not waited for here:
  // reading the pixels finishes it, and so does the end of the context.
  void present() override { ++view.presents; }
  // Nothing is shown headless; screenshots turn their own pixels.
  void setViewRotation(float /*degrees*/) override {}

  std::vector<uint8_t> readPixels() override {
    // Four bytes per RGBA pixel: 640 x 480 takes 1228800 bytes. Before createFramebuffer() both
    // sizes are 0, and the empty result returns without touching GL.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    if (pixels.empty()) return pixels;
    // Rows must follow each other without padding to fit the buffer: with an alignment of 8, a
    // 3-pixel row of 12 bytes would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

 private:
  EglHeadlessView& view;
  EGLContext context;
  EGLSurface surface;
  FramebufferFunctions functions;
  GLint width = 0;
  GLint height = 0;
};

// A size of zero or less becomes 1, so the renderbuffer is never asked for an empty or negative
// size.
EglHeadlessView::EglHeadlessView(int32_t drawableWidth, int32_t drawableHeight)
    : width(std::max<int32_t>(drawableWidth, 1)), height(std::max<int32_t>(drawableHeight, 1)) {}

std::unique_ptr<GlContext> EglHeadlessView::createContext() {
  const SharedDisplay* shared = sharedDisplay();
  if (shared == nullptr) return nullptr;
  EGLDisplay display = shared->display;

  // The colour sizes are minimums. Pbuffer support is asked for in every case, so the same config
  // also serves the fallback surface below.
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                     EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE,        8,
                                     EGL_GREEN_SIZE,      8,
                                     EGL_BLUE_SIZE,       8,
                                     EGL_ALPHA_SIZE,      8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = EGL_NO_CONTEXT;
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_TRUE &&
      eglChooseConfig(display, configAttributes, &config, 1, &configCount) == EGL_TRUE && configCount > 0) {
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  }
  if (context == EGL_NO_CONTEXT) return nullptr;

  EGLSurface surface = EGL_NO_SURFACE;
  // The pbuffer only gives eglMakeCurrent something to bind, so one pixel is enough. If it cannot
  // be made, the context is destroyed here because no object owns it yet.
  if (!shared->surfaceless) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (surface == EGL_NO_SURFACE) {
      eglDestroyContext(display, context);
      return nullptr;
    }
  }
  return std::make_unique<EglHeadlessContext>(*this, context, surface);
}

}  // namespace Vesk::Platform
