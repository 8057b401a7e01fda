// The kit's mixer: the voices of playing events, mixed into 48 kHz stereo
// float and clipped once, at the output. The kit's update hands it a
// snapshot of the voices under the mixer's lock; the mixer thread ("FMOD
// mixer thread") only tries that lock, taking the newest snapshot when it
// gets it and mixing on with the one it has when it does not, and never
// allocates. A voice keeps its place in its sample from one snapshot to the
// next by its id.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/studio/decoded_sample.h"
#include "platform/audiokit/thread.h"

namespace FMOD::Studio::Kit {

struct VoiceParams {
  uint64_t id = 0;  // ascending within a snapshot
  // Borrowed: the kit keeps it until the mixer has taken a snapshot without it.
  const DecodedSample* sample = nullptr;
  double startFrame = 0.0;  // where a new voice starts in its sample
  double step = 1.0;        // sample frames per output frame
  float gainLeft = 0.0f;
  float gainRight = 0.0f;
  bool looping = false;
  bool paused = false;  // holds its place, silent
};

class Mixer {
 public:
  static constexpr int maxVoices = 256;
  static constexpr int blockFrames = 512;

  Mixer() = default;
  ~Mixer() { stop(); }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts the mixer thread for the output (borrowed: it must outlive the
  // mixer or its stop). 28 when it runs already or cannot start.
  FMOD_RESULT start(MixOutput& output);
  // Ends the thread; a clock-driven output has every requested frame.
  void stop();
  bool running() const { return output_ != nullptr; }

  // The voices from now on (the first maxVoices of them). With a
  // clock-driven output the mixer thread then mixes frames frames with them
  // and publish returns once they are written.
  void publish(const VoiceParams* voices, int count, int frames);
  uint64_t publishedSerial() const { return published_; }
  // The serial of the newest snapshot the mixer has taken: a sample that no
  // snapshot from serial s on names may go once this reaches s.
  uint64_t takenSerial() const { return taken_.load(std::memory_order_acquire); }

  // Mixes frames frames, at most blockFrames (interleaved stereo, clipped),
  // with the newest snapshot it can take. The mixer thread's work; a mixer
  // that was never started may be driven this way by its owner (tests,
  // benchmarks).
  void mix(float* out, int frames);

 private:
  struct Snapshot {
    std::array<VoiceParams, maxVoices> voices;
    int count = 0;
    uint64_t serial = 0;
  };
  struct VoiceState {
    uint64_t id = 0;
    double position = 0.0;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
  };

  void run();
  void take();
  void mixVoice(const VoiceParams& voice, VoiceState& state, int frames);

  std::mutex lock_;
  Snapshot pending_;  // under lock_
  uint64_t published_ = 0;
  std::atomic<uint64_t> taken_{0};

  // The mixer thread's own.
  Snapshot current_;
  std::array<VoiceState, maxVoices> states_;
  std::array<VoiceState, maxVoices> merged_;
  std::array<float, blockFrames * 2> sum_;
  std::array<float, blockFrames * 2> block_;

  MixOutput* output_ = nullptr;
  Thread thread_;
  std::atomic<bool> stopping_{false};
  Semaphore work_, done_;
  int requested_ = 0;  // set before work_ is signalled
};

}  // namespace FMOD::Studio::Kit
