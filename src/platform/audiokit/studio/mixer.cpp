#include "platform/audiokit/studio/mixer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/numeric.h"

namespace FMOD::Studio::Kit {

namespace {

// A device with less room than this is left to play for a while.
constexpr int minDeviceFrames = 128;
constexpr auto deviceWait = std::chrono::milliseconds(2);

// Positions in a sample and steps are fixed point with 32 bits below the
// point, so that a voice keeps time with the clock. In the loops a span's
// positions count from its first frame's index in 32-bit lanes, 16 bits
// below the point, each one exact to that: the high and low halves of the
// first position's fraction and of the step are summed apart, and the low
// sum's carry added (each sum stays under 2^31, as a span has at most
// blockFrames frames of at most maxStep).
constexpr int positionBits = 32;
constexpr double positionScale = 4294967296.0;
constexpr uint32_t halfMask = 0xFFFF;
constexpr float fractionScale = 1.0f / 65536.0f;

// GCC makes the hot loops three times and picks one when the program
// starts: for processors with AVX-512 (sixteen lanes), with AVX2 (eight) and
// for the baseline the build targets (four). The results are the same bits.
// Not under ThreadSanitizer, which instruments the picking code GCC writes,
// and that runs before the sanitizer's own start.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define VESK_MIX_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VESK_MIX_CLONES
#endif

float clip(float sample) {
  if (std::isnan(sample)) return 0.0f;
  return sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
}

// A run of frames of one voice in which every pair of neighbouring sample
// frames lies inside the sample: the position starts a fraction past data
// and rises by the step a frame (both split in 16-bit halves); the gains and
// the level change by their steps a frame.
struct Span {
  const float* data = nullptr;
  uint32_t fractionHigh = 0, fractionLow = 0;
  uint32_t stepHigh = 0, stepLow = 0;
  float gainLeft = 0.0f, gainRight = 0.0f;
  float gainLeftStep = 0.0f, gainRightStep = 0.0f;
  float level = 1.0f, levelStep = 0.0f;
};

using Kernel = void (*)(Span span, float* __restrict sum, int frames);

// Two floats side by side in one load: the loops gather these lane by lane,
// one load for both frames an output frame lies between.
inline __attribute__((always_inline)) void pairAt(const float* at, float& first, float& second) {
  uint64_t bits;
  std::memcpy(&bits, at, 8);
  first = std::bit_cast<float>(static_cast<uint32_t>(bits));
  second = std::bit_cast<float>(static_cast<uint32_t>(bits >> 32));
}

// The loop of a span: mono or stereo, gains steady or moving. Every value is
// read once outside it and it holds no branch, so that it vectorises; the
// position's halves are running sums.
template <int Channels, bool Moving>
inline __attribute__((always_inline)) void mixSpan(const Span& span, float* __restrict sum, int frames) {
  const float* __restrict data = span.data;
  const uint32_t stepHigh = span.stepHigh, stepLow = span.stepLow;
  uint32_t high = span.fractionHigh, low = span.fractionLow;
  const float left = span.gainLeft, right = span.gainRight, level = span.level;
  const float leftStep = span.gainLeftStep, rightStep = span.gainRightStep, levelStep = span.levelStep;
  const float steadyLeft = left * level, steadyRight = right * level;
  for (int f = 0; f < frames; ++f) {
    const uint32_t at = high + (low >> 16);
    high += stepHigh;
    low += stepLow;
    const uint32_t i = at >> 16;
    const float t = static_cast<float>(static_cast<int32_t>(at & halfMask)) * fractionScale;
    float l0, l1, r0, r1;
    if constexpr (Channels == 2) {
      pairAt(data + 2 * i, l0, r0);
      pairAt(data + 2 * i + 2, l1, r1);
    } else {
      pairAt(data + i, l0, l1);
      r0 = l0;
      r1 = l1;
    }
    const float heardLeft = l0 + (l1 - l0) * t;
    const float heardRight = Channels == 2 ? r0 + (r1 - r0) * t : heardLeft;
    if constexpr (Moving) {
      const float n = static_cast<float>(f);
      const float scale = level + levelStep * n;
      sum[2 * f] += heardLeft * scale * (left + leftStep * n);
      sum[2 * f + 1] += heardRight * scale * (right + rightStep * n);
    } else {
      sum[2 * f] += heardLeft * steadyLeft;
      sum[2 * f + 1] += heardRight * steadyRight;
    }
  }
}

VESK_MIX_CLONES void mixMono(Span span, float* __restrict sum, int frames) { mixSpan<1, false>(span, sum, frames); }
VESK_MIX_CLONES void mixMonoMoving(Span span, float* __restrict sum, int frames) { mixSpan<1, true>(span, sum, frames); }
VESK_MIX_CLONES void mixStereo(Span span, float* __restrict sum, int frames) { mixSpan<2, false>(span, sum, frames); }
VESK_MIX_CLONES void mixStereoMoving(Span span, float* __restrict sum, int frames) {
  mixSpan<2, true>(span, sum, frames);
}

// One frame between this sample frame and next (which need not follow it:
// the first frame again, past a looping sample's last), as the loops mix it.
void mixFrame(const float* at, const float* next, int channels, float t, const Span& span, float* sum) {
  const float scale = span.level;
  const float a = at[0];
  const float left = a + (next[0] - a) * t;
  const float b = channels == 2 ? at[1] : a;
  const float right = channels == 2 ? b + (next[1] - b) * t : left;
  sum[0] += left * scale * span.gainLeft;
  sum[1] += right * scale * span.gainRight;
}

uint64_t incrementOf(double step) {
  return step > 0.0 ? Vesk::truncateClamped<uint64_t>(std::min(step, Mixer::maxStep) * positionScale + 0.5) : 0;
}

// How loud a voice is heard, to choose among too many; one that cannot
// sound comes last.
float loudness(const VoiceParams& voice) {
  if (voice.paused) return 0.0f;
  const float loud = std::max(std::fabs(voice.gainLeft), std::fabs(voice.gainRight));
  return std::isfinite(loud) ? loud : -1.0f;
}

}  // namespace

FMOD_RESULT Mixer::start(MixOutput& output) {
  if (output_) return FMOD_ERR_INTERNAL;
  stopping_ = false;
  output_ = &output;
  if (FMOD_RESULT r = thread_.start("FMOD mixer thread", FMOD_THREAD_TYPE_MIXER, [this] { run(); }); r != FMOD_OK) {
    output_ = nullptr;
    return r;
  }
  return FMOD_OK;
}

void Mixer::stop() {
  if (!output_) return;
  stopping_ = true;
  work_.signal();
  thread_.join();
  output_ = nullptr;
}

void Mixer::chooseLoudest(const VoiceParams* voices, int count) {
  order_.resize(static_cast<size_t>(count));
  loudness_.resize(static_cast<size_t>(count));
  std::iota(order_.begin(), order_.end(), 0);
  // Both lists ascend by id.
  size_t heard = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t id = voices[i].id;
    while (heard < heard_.size() && heard_[heard] < id) ++heard;
    const bool kept = heard < heard_.size() && heard_[heard] == id;
    loudness_[static_cast<size_t>(i)] = loudness(voices[i]) * (kept ? keptMargin : 1.0f);
  }
  auto louder = [&](int a, int b) {
    const float x = loudness_[static_cast<size_t>(a)], y = loudness_[static_cast<size_t>(b)];
    return x != y ? x > y : a < b;
  };
  std::nth_element(order_.begin(), order_.begin() + maxVoices, order_.end(), louder);
  std::sort(order_.begin(), order_.begin() + maxVoices);  // back to ascending ids
  for (int i = 0; i < maxVoices; ++i) chosen_[static_cast<size_t>(i)] = voices[order_[static_cast<size_t>(i)]];
}

void Mixer::publish(const VoiceParams* voices, int count, int frames) {
  count = std::max(count, 0);
  if (count > maxVoices) {
    chooseLoudest(voices, count);
    voices = chosen_.data();
    count = maxVoices;
  }
  heard_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) heard_[static_cast<size_t>(i)] = voices[i].id;
  {
    const std::lock_guard<std::mutex> held(lock_);
    pending_.count = count;
    std::copy_n(voices, count, pending_.voices.begin());
    pending_.serial = ++published_;
  }
  if (output_ && output_->clockDriven() && frames > 0) {
    requested_ = frames;
    work_.signal();
    done_.wait();
  }
}

void Mixer::run() {
  if (output_->clockDriven()) {
    for (;;) {
      work_.wait();
      if (stopping_) return;
      for (int left = requested_; left > 0;) {
        const int frames = std::min(left, blockFrames);
        mix(block_.data(), frames);
        output_->write(block_.data(), frames);
        left -= frames;
      }
      done_.signal();
    }
  }
  while (!stopping_) {
    const int room = output_->room();
    if (room < minDeviceFrames) {
      std::this_thread::sleep_for(deviceWait);
      continue;
    }
    const int frames = std::min(room, blockFrames);
    mix(block_.data(), frames);
    output_->write(block_.data(), frames);
  }
}

Mixer::VoiceState Mixer::entering(const VoiceParams& voice) {
  VoiceState state;
  state.id = voice.id;
  // Its gains glide from here once they are finite; it enters silent anyway.
  state.gainLeft = std::isfinite(voice.gainLeft) ? voice.gainLeft : 0.0f;
  state.gainRight = std::isfinite(voice.gainRight) ? voice.gainRight : 0.0f;
  const uint32_t length = voice.sample ? voice.sample->frames() : 0;
  double start = voice.startFrame;
  if (length == 0 || !std::isfinite(start)) {
    state.ended = true;
    return state;
  }
  start = std::max(start, 0.0);
  if (voice.looping) start = std::fmod(start, static_cast<double>(length));
  if (start >= length) {
    state.ended = true;
    return state;
  }
  state.position = Vesk::truncateClamped<uint64_t>(start * positionScale);
  return state;
}

void Mixer::take() {
  if (leavingCount_ > 0) return;  // the last change fades out first
  std::unique_lock<std::mutex> held(lock_, std::try_to_lock);
  if (!held.owns_lock() || pending_.serial == current_.serial) return;
  incoming_.count = pending_.count;
  incoming_.serial = pending_.serial;
  std::copy_n(pending_.voices.begin(), pending_.count, incoming_.voices.begin());
  held.unlock();

  // Both lists ascend by id: voices that stay keep their state, new ones
  // enter where they are told, and the rest leave.
  int old = 0;
  for (int i = 0; i < incoming_.count; ++i) {
    const VoiceParams& voice = incoming_.voices[static_cast<size_t>(i)];
    while (old < current_.count && states_[static_cast<size_t>(old)].id < voice.id) {
      leaving_[static_cast<size_t>(leavingCount_)] = current_.voices[static_cast<size_t>(old)];
      leavingStates_[static_cast<size_t>(leavingCount_++)] = states_[static_cast<size_t>(old++)];
    }
    VoiceState& state = merged_[static_cast<size_t>(i)];
    if (old < current_.count && states_[static_cast<size_t>(old)].id == voice.id) {
      state = states_[static_cast<size_t>(old++)];
    } else {
      state = entering(voice);
    }
  }
  for (; old < current_.count; ++old) {
    leaving_[static_cast<size_t>(leavingCount_)] = current_.voices[static_cast<size_t>(old)];
    leavingStates_[static_cast<size_t>(leavingCount_++)] = states_[static_cast<size_t>(old)];
  }
  // The leaving voices still read the samples of the snapshot they came
  // from, which need not be the one before this.
  const uint64_t before = current_.serial;
  std::swap(current_, incoming_);
  states_.swap(merged_);
  released_.store(leavingCount_ > 0 ? before : current_.serial, std::memory_order_release);
}

void Mixer::mix(float* out, int frames) {
  take();
  const int count = std::clamp(frames, 0, blockFrames);
  std::fill_n(sum_.begin(), count * 2, 0.0f);
  if (count > 0) {
    for (int i = 0; i < current_.count; ++i) {
      const VoiceParams& voice = current_.voices[static_cast<size_t>(i)];
      mixVoice(voice, states_[static_cast<size_t>(i)], voice.paused ? 0.0f : 1.0f, count);
    }
    int still = 0;
    for (int i = 0; i < leavingCount_; ++i) {
      if (mixVoice(leaving_[static_cast<size_t>(i)], leavingStates_[static_cast<size_t>(i)], 0.0f, count)) {
        leaving_[static_cast<size_t>(still)] = leaving_[static_cast<size_t>(i)];
        leavingStates_[static_cast<size_t>(still++)] = leavingStates_[static_cast<size_t>(i)];
      }
    }
    if (leavingCount_ > 0 && still == 0) released_.store(current_.serial, std::memory_order_release);
    leavingCount_ = still;
  }
  for (int s = 0; s < count * 2; ++s) out[s] = clip(sum_[static_cast<size_t>(s)]);
}

bool Mixer::mixVoice(const VoiceParams& voice, VoiceState& state, float target, int frames) {
  const DecodedSample* sample = voice.sample;
  if (state.ended || !sample || !sample->finite || !std::isfinite(voice.gainLeft) ||
      !std::isfinite(voice.gainRight) || !std::isfinite(voice.step)) {
    return false;
  }
  const uint32_t length = sample->frames();
  if (length == 0) return false;
  const int channels = sample->channels == 2 ? 2 : 1;
  const float* data = sample->samples.data();
  const uint64_t increment = incrementOf(voice.step);

  // The gains glide from the last block's to this one's: g(f) = from + step * (f + 1).
  const float leftFrom = state.gainLeft, rightFrom = state.gainRight;
  const float leftStep = (voice.gainLeft - leftFrom) / static_cast<float>(frames);
  const float rightStep = (voice.gainRight - rightFrom) / static_cast<float>(frames);
  state.gainLeft = voice.gainLeft;
  state.gainRight = voice.gainRight;

  // The level moves by at most 1 / rampFrames a frame, reaching the target
  // exactly: l(f) = level + levelStep * (f + 1) up to rampEnd, then target.
  const float level = state.level;
  if (level == 0.0f && target == 0.0f) return false;  // silent, holding its place
  int rampEnd = 0;
  float levelStep = 0.0f;
  if (level != target) {
    const int needed = std::max(1, static_cast<int>(std::ceil(std::fabs(target - level) * rampFrames)));
    levelStep = (target - level) / static_cast<float>(needed);
    rampEnd = std::min(frames, needed);
    state.level = needed <= frames ? target : level + levelStep * static_cast<float>(frames);
  }

  // Frames from to to, the level at block frame f being levelBase + levelPerFrame * (f + 1).
  uint64_t position = state.position;
  const uint64_t end = uint64_t{length} << positionBits;
  const uint64_t lastPair = uint64_t{length - 1} << positionBits;
  auto run = [&](int from, int to, float levelBase, float levelPerFrame) {
    const bool moving = levelPerFrame != 0.0f || leftStep != 0.0f || rightStep != 0.0f;
    const Kernel kernel = channels == 2 ? (moving ? mixStereoMoving : mixStereo) : (moving ? mixMonoMoving : mixMono);
    for (int f = from; f < to;) {
      if (position >= end) {
        if (!voice.looping) {
          state.ended = true;
          return;
        }
        position %= end;
      }
      const uint64_t index = position >> positionBits;
      const uint32_t fraction = static_cast<uint32_t>(position);
      Span span;
      span.fractionHigh = fraction >> 16;
      span.fractionLow = fraction & halfMask;
      span.stepHigh = static_cast<uint32_t>(increment >> 16);
      span.stepLow = static_cast<uint32_t>(increment & halfMask);
      span.gainLeft = leftFrom + leftStep * static_cast<float>(f + 1);
      span.gainRight = rightFrom + rightStep * static_cast<float>(f + 1);
      span.gainLeftStep = leftStep;
      span.gainRightStep = rightStep;
      span.level = levelBase + levelPerFrame * static_cast<float>(f + 1);
      span.levelStep = levelPerFrame;
      int n = 1;
      if (position < lastPair) {
        // Up to the frame whose pair would reach past the last sample frame.
        const uint64_t fit = increment > 0 ? (lastPair - position + increment - 1) / increment : uint64_t(to - f);
        n = static_cast<int>(std::min<uint64_t>(fit, static_cast<uint64_t>(to - f)));
        span.data = data + index * static_cast<uint64_t>(channels);
        kernel(span, sum_.data() + 2 * f, n);
      } else {
        // The last sample frame leads to the first again, or holds.
        const float* at = data + index * static_cast<uint64_t>(channels);
        const float t = static_cast<float>(static_cast<int32_t>(fraction >> 16)) * fractionScale;
        mixFrame(at, voice.looping ? data : at, channels, t, span, sum_.data() + 2 * f);
      }
      position += static_cast<uint64_t>(n) * increment;
      f += n;
    }
  };
  run(0, rampEnd, level, levelStep);
  if (target > 0.0f && !state.ended) run(rampEnd, frames, target, 0.0f);
  state.position = position;
  return !state.ended && state.level > 0.0f;
}

}  // namespace FMOD::Studio::Kit
