/*
 * Opens an SDL2 playback device and feeds it from a ring of stereo frames with one writer,
 * write(), and one reader, pull(). Each side advances only its own counter and reads the other's,
 * so neither takes a lock. The counters keep growing and only the slot index wraps. handleEvent
 * closes and reopens the device as it goes and comes.
 */
#include "platform/host/sdl/sdl_audio_device.h"

#include <algorithm>
#include <cstring>

namespace Vesk::Platform {

SdlAudioDevice::SdlAudioDevice() {
  started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // A driver that lists no playback device has none to open (ALSA without a
  // sound card would print its own errors); -1 means it cannot list them.
  if (started && SDL_GetNumAudioDevices(0) != 0) open();
}

SdlAudioDevice::~SdlAudioDevice() {
  // The device goes first: once it is closed, SDL2 no longer calls pull on this object.
  if (device != 0) SDL_CloseAudioDevice(device);
  if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::open() {
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = channels;
  wanted.samples = 1024;
  wanted.callback = &SdlAudioDevice::pull;
  wanted.userdata = this;
  // SDL2 converts to what the device takes.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) return false;
  playing = true;
  // SDL2 opens a device paused; pull is called only from here on.
  SDL_PauseAudioDevice(device, 0);
  return true;
}

bool SdlAudioDevice::handleEvent(const SDL_Event& event, InputSink& sink) {
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    if (event.adevice.iscapture != 0 || device == 0 || event.adevice.which != device) return false;
    playing = false;
    SDL_CloseAudioDevice(device);
    device = 0;
    interrupted = true;
    sink.audioInterruption(true);
    return true;
  }
  if (event.type == SDL_AUDIODEVICEADDED) {
    // If open() fails, interrupted stays set, so the next device added gets another try. open()
    // asks for the default device, not for the one in the event.
    if (event.adevice.iscapture != 0 || !interrupted || !open()) return false;
    interrupted = false;
    sink.audioInterruption(false);
    return true;
  }
  return false;
}

int SdlAudioDevice::room() {
  if (!playing) return 0;
  // With 5000 frames written and 4000 read, 1000 are queued and there is room for 1048.
  const uint64_t queued = written.load(std::memory_order_relaxed) - read.load(std::memory_order_acquire);
  return queued < aheadFrames ? static_cast<int>(aheadFrames - queued) : 0;
}

void SdlAudioDevice::write(const float* frames, int count) {
  uint64_t at = written.load(std::memory_order_relaxed);
  const uint64_t space = ringFrames - (at - read.load(std::memory_order_acquire));
  // A negative count becomes 0, and frames beyond the free space are dropped.
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(std::max(count, 0)), space);
  for (uint64_t i = 0; i < n; ++i, ++at) {
    const size_t slot = static_cast<size_t>(at % ringFrames) * 2;
    ring[slot] = frames[i * 2];
    ring[slot + 1] = frames[i * 2 + 1];
  }
  // Released only after the samples are stored, so a reader that sees the new count also sees
  // them.
  written.store(at, std::memory_order_release);
}

void SdlAudioDevice::pull(void* self, Uint8* stream, int bytes) {
  auto& output = *static_cast<SdlAudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const uint64_t wanted = static_cast<uint64_t>(bytes) / (sizeof(float) * channels);
  uint64_t at = output.read.load(std::memory_order_relaxed);
  const uint64_t available = output.written.load(std::memory_order_acquire) - at;
  const uint64_t n = std::min(wanted, available);
  for (uint64_t i = 0; i < n; ++i, ++at) {
    const size_t slot = static_cast<size_t>(at % ringFrames) * 2;
    out[i * 2] = output.ring[slot];
    out[i * 2 + 1] = output.ring[slot + 1];
  }
  std::fill(out + n * 2, out + wanted * 2, 0.0f);
  output.read.store(at, std::memory_order_release);
}

}  // namespace Vesk::Platform
