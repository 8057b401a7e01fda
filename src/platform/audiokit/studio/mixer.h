// The kit's mixer: the voices of playing events, mixed into 48 kHz stereo
// float and clipped once, at the output. The kit's update hands it a
// snapshot of the voices under the mixer's lock; the mixer thread ("FMOD
// mixer thread") only tries that lock, taking the newest snapshot when it
// gets it and mixing on with the one it has when it does not, and never
// allocates. A voice keeps its place in its sample from one snapshot to the
// next by its id.
//
// No voice steps in or out: a voice that comes, goes, pauses or resumes
// ramps its level over rampFrames, and a changed gain glides to its new
// value over rampFrames too, whatever the size of the updates. A fading
// voice falls to silence along one straight line of the length its
// snapshots give, counted by the mixer from the first frame it mixes the
// voice fading, whatever the snapshots that follow; from the line's end on it
// adds nothing. A voice that leaves a snapshot fades out with what it had;
// until the faded voices are done, newer snapshots wait. A voice whose
// numbers or samples are not finite is silent, alone.
//
// A stream voice reads its frames from its stream's buffer (StreamBuffer),
// as the stream thread decodes them, through the same loops. A mixer with a
// clock-driven output (or none, driven by its owner) waits for a stream's
// frames, so that the same updates give the same frames whatever the
// machine's load; one with a device output never waits: a stream whose
// frames are late holds its place, silent, until they come. A stream
// without further frames (it could not read or decode on, or was closed)
// ends its voice there, noted on the buffer (StreamBuffer::noteStopped).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audiokit/decoded_sample.h"
#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/stream_buffer.h"
#include "platform/audiokit/studio/mix_loops.h"
#include "platform/audiokit/thread.h"

namespace FMOD::Studio::Kit {

struct VoiceParams {
  uint64_t id = 0;  // ascending within a snapshot
  // Borrowed: the kit keeps it until releasedSerial passes the snapshots
  // that name it.
  const DecodedSample* sample = nullptr;
  double startFrame = 0.0;  // where a new voice starts in its sample
  double step = 1.0;        // sample frames per output frame, held to [0, maxStep]
  // The gains from the snapshot's first frame on, before any fade.
  float gainLeft = 0.0f;
  float gainRight = 0.0f;
  bool looping = false;
  bool paused = false;  // holds its place, silent, its fade held too
  // A fading voice is heard at 1 - n / fadeFrames of its gains at the n-th
  // frame of its fade, silent from n = fadeFrames on; 0: no fade. A voice
  // that enters fading, or starts to fade with this snapshot, is
  // fadedFrames into its fade at the snapshot's first frame; one that goes
  // on fading keeps the mixer's own count.
  int fadeFrames = 0;
  int fadedFrames = 0;
  // In place of a sample, the voice's stream, borrowed likewise: the voice
  // plays its frames.
  StreamBuffer* stream = nullptr;
};

class Mixer {
 public:
  static constexpr int maxVoices = 256;
  static constexpr int blockFrames = 512;
  // 5 ms: a full-scale voice that enters or leaves moves by 1/240 a frame,
  // less than a full-scale 32 Hz sine steps.
  static constexpr int rampFrames = 240;
  static constexpr double maxStep = 64.0;
  // 1 dB, as a factor of gain.
  static constexpr float keptMargin = 1.12201845f;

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

  // The voices from now on. Of more than maxVoices, the loudest (by the
  // larger of their gains; of equal ones, the older) are mixed and the rest
  // left out, to come back when they are among the loudest again. A voice
  // mixed in the last snapshot keeps its place until one left out is louder
  // by more than keptMargin, so that the choice changes only when loudness
  // does. With a clock-driven output the mixer thread then mixes frames
  // frames with them and publish returns once they are written.
  void publish(const VoiceParams* voices, int count, int frames);
  uint64_t publishedSerial() const { return published_; }
  // What the mixer has let go of: a sample that no snapshot from serial s on
  // names may go once this reaches s.
  uint64_t releasedSerial() const { return released_.load(std::memory_order_acquire); }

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
    uint64_t position = 0;  // in sample frames, with positionBits below the point
    uint64_t passFirst = 0;  // a stream's: its buffer's frame of this pass's first frame
    // The gains heard at the last frame mixed.
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    // What the gains differed from their snapshot's by when it was taken:
    // it glides away over glideFrames from then (a new target's over
    // rampFrames).
    float glideLeft = 0.0f;
    float glideRight = 0.0f;
    int glideFrames = 0;
    int sinceTaken = 0;  // frames mixed since its snapshot was taken, counted while anything moves
    float level = 0.0f;  // 0 silent to 1 whole: the ramp of entering and leaving
    int faded = 0;       // frames of its fade mixed
    bool ended = false;  // a one-shot played out, or a start that is not a number
  };
  // A stretch of a block in which the level (or the fade, where it holds the
  // voice lower) and the gains change steadily.
  struct Stretch {
    int from = 0, to = 0;
    float level = 0.0f, levelStep = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f;
    float gainLeftStep = 0.0f, gainRightStep = 0.0f;
  };

  void run();
  void take();
  void chooseLoudest(const VoiceParams* voices, int count);
  static VoiceState entering(const VoiceParams& voice);
  // A voice of the last snapshot (before) stays in the one taken (voice).
  static void stays(const VoiceParams& before, const VoiceParams& voice, VoiceState& state);
  // Mixes the voice into the sums, its level moving to target. False once
  // it is silent for good.
  bool mixVoice(const VoiceParams& voice, VoiceState& state, float target, int frames, const MixLoops& loops);
  // Mixes one stretch, across the sample's end; false once a one-shot ends
  // (or a stream's frames end or are late).
  bool mixStretch(const VoiceParams& voice, VoiceState& state, const Stretch& stretch, const MixLoops& loops);
  // A stream's frames first to last side by side (readable: how many from
  // the pointer), waited for where the mixer waits; null when they are not
  // there, with ended set when they never will be.
  const float* streamFrames(StreamBuffer& stream, uint64_t first, uint64_t last, uint32_t* readable, bool* ended);

  std::mutex lock_;
  Snapshot pending_;  // under lock_
  uint64_t published_ = 0;
  std::atomic<uint64_t> released_{0};
  // The publisher's own: the ids of the last snapshot (ascending), and the
  // loudest voices of a crowded publish.
  std::vector<uint64_t> heard_;
  std::vector<int> order_;
  std::vector<float> loudness_;
  std::array<VoiceParams, maxVoices> chosen_;

  // The mixer thread's own.
  // The snapshot being mixed, with its voices' states, and the one the next
  // take merges into, swapped by pointer.
  struct Taken {
    Snapshot snapshot;
    std::array<VoiceState, maxVoices> states;
  };
  std::array<Taken, 2> taken_;
  Taken* current_ = &taken_[0];
  Taken* incoming_ = &taken_[1];
  // Voices the current snapshot no longer has, fading out.
  std::array<VoiceParams, maxVoices> leaving_;
  std::array<VoiceState, maxVoices> leavingStates_;
  int leavingCount_ = 0;
  std::array<float, blockFrames> sumLeft_;
  std::array<float, blockFrames> sumRight_;
  std::array<float, blockFrames * 2> block_;
  // Where a stream's frames that wrap around its ring are put side by side.
  std::vector<float> streamScratch_ = std::vector<float>(size_t{StreamBuffer::maxFrames} * 2);

  MixOutput* output_ = nullptr;
  Thread thread_;
  std::atomic<bool> stopping_{false};
  Semaphore work_, done_;
  int requested_ = 0;  // set before work_ is signalled
};

}  // namespace FMOD::Studio::Kit
