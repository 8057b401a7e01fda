#include "platform/host/sdl/sdl_audio_device.h"

namespace Vesk::Platform {

SdlAudioDevice::SdlAudioDevice() {
  started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // A driver that lists no playback device has none to open (ALSA without a
  // sound card would print its own errors); -1 means it cannot list them.
  if (started && SDL_GetNumAudioDevices(0) != 0) open();
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device != 0) SDL_CloseAudioDevice(device);
  if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::open() {
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  // No callback: a queued device, never queued to and never unpaused.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  return device != 0;
}

bool SdlAudioDevice::handleEvent(const SDL_Event& event, InputSink& sink) {
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    if (event.adevice.iscapture != 0 || device == 0 || event.adevice.which != device) return false;
    SDL_CloseAudioDevice(device);
    device = 0;
    interrupted = true;
    sink.audioInterruption(true);
    return true;
  }
  if (event.type == SDL_AUDIODEVICEADDED) {
    if (event.adevice.iscapture != 0 || !interrupted || !open()) return false;
    interrupted = false;
    sink.audioInterruption(false);
    return true;
  }
  return false;
}

}  // namespace Vesk::Platform
