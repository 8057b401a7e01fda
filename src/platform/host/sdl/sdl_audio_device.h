// The desktop's sound output, watched as the device's audio session is: the
// default playback device is opened at 48 kHz stereo float and plays what
// the audio kit mixes. The kit's mixer thread writes into a ring of frames
// that SDL2's audio thread drains, neither waiting for the other: a ring
// that runs dry plays silence. Losing the device begins an audio
// interruption; a playback device that appears after the loss, once opened,
// ends it. Without SDL2's audio (no driver, no device listed) nothing is
// played or watched, and nothing is reported. Events: main thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/audiokit/mix_output.h"
#include "platform/host/input_sink.h"

namespace Vesk::Platform {

class SdlAudioDevice final : public FMOD::MixOutput {
 public:
  // Starts SDL2's audio and opens the default playback device, unless the
  // driver lists none.
  SdlAudioDevice();
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // The open (and so watched) playback device; 0 when none.
  SDL_AudioDeviceID watched() const { return device; }
  // The device's removal: the interruption begins. A playback device added
  // after that: reopened, the interruption ends. True when the event was one
  // of these.
  bool handleEvent(const SDL_Event& event, InputSink& sink);

  // The kit's side (its mixer thread): room up to about 43 ms ahead of the
  // device, none while no device is open.
  bool clockDriven() const override { return false; }
  int room() override;
  void write(const float* frames, int count) override;

 private:
  static constexpr uint64_t ringFrames = 8192;
  static constexpr uint64_t aheadFrames = 2048;

  bool open();
  // SDL2's audio thread: the next frames of the ring.
  static void pull(void* self, Uint8* stream, int bytes);

  bool started = false;
  bool interrupted = false;
  SDL_AudioDeviceID device = 0;
  std::atomic<bool> playing{false};
  std::array<float, ringFrames * 2> ring{};
  std::atomic<uint64_t> written{0};  // frames, ever
  std::atomic<uint64_t> read{0};
};

}  // namespace Vesk::Platform
