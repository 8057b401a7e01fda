// The desktop's window: SDL2's video started, one window of the configured
// size (in pixels, which are its view points) made for OpenGL ES 1.1, its
// events handed to the input translation each refresh, and refreshes paced
// at 60 a second on the host's clock. While it is open the view's text fields
// are drawn over the frame, SDL2's text input is on while one of them holds
// the keyboard, and losing and regaining the sound output are an audio
// interruption (SdlAudioDevice). A resize goes to the root view controller
// as a size transition; an exposed window asks the sink for a frame. Main
// thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/host/input_sink.h"
#include "platform/host/sdl/sdl_audio_device.h"
#include "platform/host/sdl/sdl_input.h"
#include "platform/host/sdl/sdl_text_input.h"
#include "platform/host/view_controller.h"

namespace Vesk::Platform {

class SdlWindow {
 public:
  // Starts SDL2's video and makes the window; ok() tells whether it worked,
  // error() why not. The controller is borrowed and must outlive the window.
  SdlWindow(const char* title, int32_t width, int32_t height, ViewController& controller);
  // Closes the window and SDL2's video.
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool ok() const { return window != nullptr; }
  const std::string& error() const { return failure; }
  // Borrowed; lives as long as this object. Null when not ok().
  SDL_Window* get() const { return window; }

  // Turns text input on or off as the text fields' keyboard stands, then
  // hands every waiting event to the input translation (then its end of
  // frame) or, for the window's own changes, to the view controller and the
  // sink; false once the window was asked to close.
  bool pumpEvents(InputSink& sink);
  // Waits until 1/60 s after the previous refresh began (at once when late,
  // without catching up).
  void waitForNextRefresh();
  // Where the audio kit sends its mix to be played. Borrowed; lives as long
  // as the window.
  FMOD::MixOutput& audioOutput() { return audioDevice; }

 private:
  void viewChanged(const SDL_Event& event, InputSink& sink);

  SDL_Window* window = nullptr;
  ViewController& controller;
  SdlInput input;
  SdlTextInput textInput;
  SdlAudioDevice audioDevice;
  std::string failure;
  double nextRefresh = 0.0;
};

}  // namespace Vesk::Platform
