// The desktop's sound output watched as the device's audio session is: the
// default playback device is opened, and left paused (the audio kit mixes
// nothing, so nothing ever plays), only so that SDL2 reports its loss. Losing
// it begins an audio interruption; a playback device that appears after the
// loss, once opened, ends it. Without SDL2's audio (no driver, no device
// listed) nothing is watched. Main thread only.
#pragma once

#include <SDL.h>

#include "platform/host/input_sink.h"

namespace Vesk::Platform {

class SdlAudioDevice {
 public:
  // Starts SDL2's audio and opens the default playback device, unless the
  // driver lists none.
  SdlAudioDevice();
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // The open (and so watched) playback device; 0 when none.
  SDL_AudioDeviceID watched() const { return device; }
  // The device's removal: the interruption begins. A playback device added
  // after that: reopened, the interruption ends. True when the event was one
  // of these.
  bool handleEvent(const SDL_Event& event, InputSink& sink);

 private:
  bool open();

  bool started = false;
  bool interrupted = false;
  SDL_AudioDeviceID device = 0;
};

}  // namespace Vesk::Platform
