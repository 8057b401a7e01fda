/*
 * Opens the window, then serves one refresh at a time: pumpEvents() settles text input, drains
 * SDL2's queue and ends the input's frame, and waitForNextRefresh() sleeps through what is left of
 * the interval. An event is offered to the audio device first, then to the input translation, and
 * what both decline is checked as a window change. A failed start leaves the window null and
 * SDL2's error text in failure.
 */
#include "platform/host/sdl/sdl_window.h"

#include "engine/numeric.h"
#include "platform/gl/sdl/sdl_gl_view.h"
#include "platform/host/host.h"
#include "platform/host/text_field.h"

namespace Vesk::Platform {

namespace {

constexpr double kRefresh = 1.0 / 60.0;

}  // namespace

SdlWindow::SdlWindow(const char* title, int32_t width, int32_t height, ViewController& viewController)
    : controller(viewController), input(static_cast<float>(width), static_cast<float>(height)) {
  // OpenGL ES through EGL, which Mesa offers for every version.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    failure = SDL_GetError();
    return;
  }
  SdlGlView::setWindowAttributes();
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    failure = SDL_GetError();
    // The destructor returns early for a null window, so the video started above has to be shut
    // down here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return;
  }
  // The game never dims the screen by itself.
  SDL_DisableScreenSaver();
  // SDL2 starts with text input on; it waits for a text field here.
  SDL_StopTextInput();
  textFieldLayer().setDrawnOverFrame(true);
}

SdlWindow::~SdlWindow() {
  if (window == nullptr) return;
  textFieldLayer().setDrawnOverFrame(false);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindow::pumpEvents(InputSink& sink) {
  SdlTextInput::apply(textInput.follow(textFieldLayer()));
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // The loop goes on after a quit event, so the events behind it are still handled and the frame
    // is still ended.
    if (event.type == SDL_QUIT) open = false;
    if (!audioDevice.handleEvent(event, sink) && !input.handleEvent(event, sink)) viewChanged(event, sink);
  }
  input.endFrame(sink);
  return open;
}

void SdlWindow::viewChanged(const SDL_Event& event, InputSink& sink) {
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    controller.viewWillTransitionToSize(static_cast<float>(event.window.data1), static_cast<float>(event.window.data2));
  } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
    sink.viewExposed();
  }
}

void SdlWindow::waitForNextRefresh() {
  const double now = host().now();
  if (nextRefresh > now) {
    SDL_Delay(toUInt32((nextRefresh - now) * 1000.0));
    // Counting on from the planned time, not from the wake-up, keeps the delay's millisecond
    // rounding from adding up: at 10.000 s with 10.010 s planned it waits about 10 ms and plans
    // 10.0267 s next.
    nextRefresh += kRefresh;
  } else {
    nextRefresh = now + kRefresh;
  }
}

}  // namespace Vesk::Platform
