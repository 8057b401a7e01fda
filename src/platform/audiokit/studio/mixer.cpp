#include "platform/audiokit/studio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "core/numeric.h"

namespace FMOD::Studio::Kit {

namespace {

// A device with less room than this is left to play for a while.
constexpr int minDeviceFrames = 128;
constexpr auto deviceWait = std::chrono::milliseconds(2);

// Positions in a sample and steps are fixed point with 32 bits below the
// point, so that a voice keeps time with the clock; the loops take them in
// 16-bit halves (mix_loops.h).
constexpr int positionBits = 32;
constexpr double positionScale = 4294967296.0;
// Gains closer than this to where their last snapshot led are the same
// target: a glide under way goes on as it was.
constexpr float sameGain = 1e-6f;

// Without a branch, so that it vectorises: a sum that is not a number is 0.
float clip(float sample) {
  const float held = sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
  return sample == sample ? held : 0.0f;
}

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// One frame between this sample frame and next (which need not follow it:
// the first frame again, past a looping sample's last).
void mixFrame(const float* at, const float* next, int channels, float t, const Span& span, float* left, float* right) {
  const float scale = span.level;
  const float a = at[0];
  const float heardLeft = a + (next[0] - a) * t;
  const float b = channels == 2 ? at[1] : a;
  const float heardRight = channels == 2 ? b + (next[1] - b) * t : heardLeft;
  *left += heardLeft * scale * span.gainLeft;
  *right += heardRight * scale * span.gainRight;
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

// Where a voice that enters fading, or starts to fade, is in its fade.
int fadedAtFirst(const VoiceParams& voice) {
  return voice.fadeFrames > 0 ? std::clamp(voice.fadedFrames, 0, voice.fadeFrames) : 0;
}

// The frames of a voice's wave, and its channels.
uint32_t lengthOf(const VoiceParams& voice) {
  if (voice.stream) return voice.stream->length();
  return voice.sample ? voice.sample->frames() : 0;
}

int channelsOf(const VoiceParams& voice) {
  const int channels = voice.stream ? voice.stream->channels() : voice.sample->channels;
  return channels == 2 ? 2 : 1;
}

// A value that moves steadily over a stretch: at at its first frame, by
// step a frame.
struct Line {
  float at = 0.0f, step = 0.0f;
};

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
  const uint32_t length = lengthOf(voice);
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
  state.faded = fadedAtFirst(voice);
  if (voice.stream) voice.stream->start(state.position >> positionBits, voice.looping);
  return state;
}

void Mixer::take() {
  if (leavingCount_ > 0) return;  // the last change fades out first
  const Snapshot& current = current_->snapshot;
  Snapshot& incoming = incoming_->snapshot;
  std::unique_lock<std::mutex> held(lock_, std::try_to_lock);
  if (!held.owns_lock() || pending_.serial == current.serial) return;
  incoming.count = pending_.count;
  incoming.serial = pending_.serial;
  std::copy_n(pending_.voices.begin(), pending_.count, incoming.voices.begin());
  held.unlock();

  // Both lists ascend by id: voices that stay keep their state, new ones
  // enter where they are told, and the rest leave.
  const std::array<VoiceState, maxVoices>& states = current_->states;
  int old = 0;
  auto leave = [&] {
    leaving_[static_cast<size_t>(leavingCount_)] = current.voices[static_cast<size_t>(old)];
    leavingStates_[static_cast<size_t>(leavingCount_++)] = states[static_cast<size_t>(old++)];
  };
  for (int i = 0; i < incoming.count; ++i) {
    const VoiceParams& voice = incoming.voices[static_cast<size_t>(i)];
    while (old < current.count && states[static_cast<size_t>(old)].id < voice.id) leave();
    VoiceState& state = incoming_->states[static_cast<size_t>(i)];
    if (old < current.count && states[static_cast<size_t>(old)].id == voice.id) {
      state = states[static_cast<size_t>(old)];
      stays(current.voices[static_cast<size_t>(old++)], voice, state);
    } else {
      state = entering(voice);
    }
  }
  while (old < current.count) leave();
  // The leaving voices still read the samples of the snapshot they came from.
  released_.store(leavingCount_ > 0 ? current.serial : incoming.serial, std::memory_order_release);
  std::swap(current_, incoming_);
}

void Mixer::stays(const VoiceParams& before, const VoiceParams& voice, VoiceState& state) {
  // A fade under way goes on by the mixer's count, so that it keeps to one line.
  if (voice.fadeFrames != before.fadeFrames) state.faded = fadedAtFirst(voice);
  const int since = state.sinceTaken;
  state.sinceTaken = 0;
  if (!finite(voice.gainLeft, voice.gainRight)) return;  // silent; its gains glide once they are finite
  // Where the last snapshot led the gains, against where this one starts
  // them: the same target goes on gliding as it was, a new one glides over
  // a whole ramp.
  const bool sameTarget = finite(before.gainLeft, before.gainRight) &&
                          std::fabs(before.gainLeft - voice.gainLeft) <= sameGain &&
                          std::fabs(before.gainRight - voice.gainRight) <= sameGain;
  const int left = state.glideFrames - since;
  state.glideLeft = state.gainLeft - voice.gainLeft;
  state.glideRight = state.gainRight - voice.gainRight;
  if (state.glideLeft == 0.0f && state.glideRight == 0.0f) {
    state.glideFrames = 0;
  } else {
    state.glideFrames = sameTarget && left > 0 ? left : rampFrames;
  }
}

void Mixer::mix(float* out, int frames) {
  take();
  const int count = std::clamp(frames, 0, blockFrames);
  std::fill_n(sumLeft_.begin(), count, 0.0f);
  std::fill_n(sumRight_.begin(), count, 0.0f);
  if (count > 0) {
    const MixLoops& loops = mixLoops();
    const Snapshot& current = current_->snapshot;
    for (int i = 0; i < current.count; ++i) {
      const VoiceParams& voice = current.voices[static_cast<size_t>(i)];
      mixVoice(voice, current_->states[static_cast<size_t>(i)], voice.paused ? 0.0f : 1.0f, count, loops);
    }
    int still = 0;
    for (int i = 0; i < leavingCount_; ++i) {
      if (mixVoice(leaving_[static_cast<size_t>(i)], leavingStates_[static_cast<size_t>(i)], 0.0f, count, loops)) {
        leaving_[static_cast<size_t>(still)] = leaving_[static_cast<size_t>(i)];
        leavingStates_[static_cast<size_t>(still++)] = leavingStates_[static_cast<size_t>(i)];
      }
    }
    if (leavingCount_ > 0 && still == 0) released_.store(current.serial, std::memory_order_release);
    leavingCount_ = still;
  }
  for (int s = 0; s < count; ++s) {
    out[2 * s] = clip(sumLeft_[static_cast<size_t>(s)]);
    out[2 * s + 1] = clip(sumRight_[static_cast<size_t>(s)]);
  }
}

bool Mixer::mixVoice(const VoiceParams& voice, VoiceState& state, float target, int frames, const MixLoops& loops) {
  const DecodedSample* sample = voice.sample;
  const int fade = voice.fadeFrames;
  const int faded = state.faded;
  // Block frame f is heard at (fade - faded - f - 1) / fade of its gains: a
  // fade that has reached 0 is done.
  const bool fadeDone = fade > 0 && faded >= fade - 1;
  const bool playable = voice.stream || (sample && sample->finite);
  if (state.ended || fadeDone || !playable || !finite(voice.gainLeft, voice.gainRight) ||
      !std::isfinite(voice.step) || lengthOf(voice) == 0) {
    return false;
  }
  // The gains t frames after the snapshot was taken: the snapshot's, and
  // what is left of the glide to them.
  const int glide = state.glideFrames;
  auto gainsAt = [&](int t, float& left, float& right) {
    const float rest = t < glide ? static_cast<float>(glide - t) / static_cast<float>(glide) : 0.0f;
    left = voice.gainLeft + state.glideLeft * rest;
    right = voice.gainRight + state.glideRight * rest;
  };
  const int since = state.sinceTaken;
  state.sinceTaken = std::min(since + frames, rampFrames);
  // A paused voice's fade holds where it is.
  const bool fadeRuns = fade > 0 && !voice.paused;
  if (fadeRuns) state.faded = std::min(fade, faded + frames);

  // The level moves by at most 1 / rampFrames a frame, reaching the target
  // exactly: l(f) = level + levelStep * (f + 1) up to levelEnd, then target.
  const float level = state.level;
  int levelEnd = 0;
  float levelStep = 0.0f;
  if (level != target) {
    const int needed = std::max(1, static_cast<int>(std::ceil(std::fabs(target - level) * rampFrames)));
    levelStep = (target - level) / static_cast<float>(needed);
    levelEnd = std::min(frames, needed);
    state.level = needed <= frames ? target : level + levelStep * static_cast<float>(frames);
  }
  if (level == 0.0f && target == 0.0f) {
    gainsAt(state.sinceTaken, state.gainLeft, state.gainRight);
    return false;  // silent, holding its place
  }
  auto levelAt = [&](int f) {
    return f < levelEnd ? Line{level + levelStep * static_cast<float>(f + 1), levelStep} : Line{target, 0.0f};
  };
  const float fadeLength = static_cast<float>(fade);
  auto fadeAt = [&](int f) {
    if (!fadeRuns) return Line{static_cast<float>(fade - faded) / fadeLength, 0.0f};
    return Line{static_cast<float>(fade - faded - f - 1) / fadeLength, -1.0f / fadeLength};
  };
  // From this frame on the fade has reached 0.
  const int heard = fadeRuns ? std::min(frames, fade - faded - 1) : frames;

  // Block frame f is heard at t = since + f + 1 of the glide. The voice is
  // heard at the lower of its level and its fade, so that each keeps its own
  // line. The block is mixed in stretches in which every value moves
  // steadily: each ends where the level or the glide changes how it moves,
  // or where the level and the fade cross.
  for (int from = 0; from < heard;) {
    int to = heard;
    for (int edge : {levelEnd, glide - since}) {
      if (edge > from && edge < to) to = edge;
    }
    Line lower = levelAt(from);
    if (fade > 0) {
      Line higher = fadeAt(from);
      if (higher.at < lower.at || (higher.at == lower.at && higher.step < lower.step)) std::swap(lower, higher);
      if (lower.step > higher.step) {
        const double crossing = std::floor((higher.at - lower.at) / (lower.step - higher.step)) + 1.0;
        if (crossing < static_cast<double>(to - from)) to = from + std::max(1, static_cast<int>(crossing));
      }
    }
    if (lower.at <= 0.0f && lower.step <= 0.0f) break;  // silent from here, holding its place
    Stretch stretch;
    stretch.from = from;
    stretch.to = to;
    stretch.level = lower.at;
    stretch.levelStep = lower.step;
    const int t = since + from + 1;
    gainsAt(t, stretch.gainLeft, stretch.gainRight);
    if (t < glide) {
      float nextLeft, nextRight;
      gainsAt(t + 1, nextLeft, nextRight);
      stretch.gainLeftStep = nextLeft - stretch.gainLeft;
      stretch.gainRightStep = nextRight - stretch.gainRight;
    }
    if (!mixStretch(voice, state, stretch, loops)) break;
    from = to;
  }
  gainsAt(since + frames, state.gainLeft, state.gainRight);
  return !state.ended && state.level > 0.0f && !(fadeRuns && state.faded >= fade - 1);
}

const float* Mixer::streamFrames(StreamBuffer& stream, uint64_t first, uint64_t last, uint32_t* readable,
                                 bool* ended) {
  StreamBuffer::Held held;
  if (!output_ || output_->clockDriven()) {
    held = stream.waitFor(first, last);
  } else {
    stream.release(first);
    held = stream.holds(last);
  }
  *ended = held == StreamBuffer::Held::never;
  if (held != StreamBuffer::Held::yes) return nullptr;
  return stream.framesAt(first, last, streamScratch_.data(), readable);
}

bool Mixer::mixStretch(const VoiceParams& voice, VoiceState& state, const Stretch& stretch, const MixLoops& loops) {
  StreamBuffer* stream = voice.stream;
  uint32_t length = lengthOf(voice);
  const int channels = channelsOf(voice);
  const float* data = stream ? nullptr : voice.sample->samples.data();
  const uint64_t increment = incrementOf(voice.step);
  uint64_t end = uint64_t{length} << positionBits;
  uint64_t lastPair = uint64_t{length - 1} << positionBits;
  const bool moving = stretch.levelStep != 0.0f || stretch.gainLeftStep != 0.0f || stretch.gainRightStep != 0.0f;
  const SpanLoop loop = channels == 2 ? (moving ? loops.stereoMoving : loops.stereo) : (moving ? loops.monoMoving : loops.mono);
  uint64_t position = state.position;
  // A stream whose frames end (or, not waited for, are late) stops here.
  auto streamStops = [&](bool ended) {
    state.position = position;
    if (ended) {
      state.ended = true;
      stream->noteStopped();
    }
    return false;
  };
  for (int f = stretch.from; f < stretch.to;) {
    if (position >= end) {
      if (!voice.looping) {
        state.ended = true;
        state.position = position;
        return false;
      }
      state.passFirst += position / end * length;
      position %= end;
    }
    const uint64_t index = position >> positionBits;
    const uint32_t fraction = static_cast<uint32_t>(position);
    const float n = static_cast<float>(f - stretch.from);
    Span span;
    span.readable = static_cast<uint32_t>(length - index);
    span.fractionHigh = fraction >> 16;
    span.fractionLow = fraction & Span::halfMask;
    span.stepHigh = static_cast<uint32_t>(increment >> 16);
    span.stepLow = static_cast<uint32_t>(increment & Span::halfMask);
    span.gainLeft = stretch.gainLeft + stretch.gainLeftStep * n;
    span.gainRight = stretch.gainRight + stretch.gainRightStep * n;
    span.gainLeftStep = stretch.gainLeftStep;
    span.gainRightStep = stretch.gainRightStep;
    span.level = stretch.level + stretch.levelStep * n;
    span.levelStep = stretch.levelStep;
    int frames = 1;
    if (position < lastPair) {
      // Up to the frame whose pair would reach past the last sample frame.
      const uint64_t left = static_cast<uint64_t>(stretch.to - f);
      const uint64_t room = lastPair - position;
      const uint64_t fit = increment == 0 || left * increment < room ? left : (room + increment - 1) / increment;
      frames = static_cast<int>(std::min(fit, left));
      if (stream) {
        // No more frames than the stream's ring holds at once.
        if (increment > 0) {
          const uint64_t most = ((uint64_t{stream->capacity() - 1} << positionBits) - 1 - fraction) / increment + 1;
          frames = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames), most));
        }
        const uint64_t lastRead = ((position + static_cast<uint64_t>(frames - 1) * increment) >> positionBits) + 1;
        bool ended = false;
        span.data = streamFrames(*stream, state.passFirst + index, state.passFirst + lastRead, &span.readable, &ended);
        if (stream->length() != length) {
          // The data of a pass ended sooner than claimed: the frames asked for
          // may lie past its end, and the span is cut to it.
          length = stream->length();
          end = uint64_t{length} << positionBits;
          lastPair = uint64_t{length - 1} << positionBits;
          continue;
        }
        if (!span.data) return streamStops(ended);
      } else {
        span.data = data + index * static_cast<uint64_t>(channels);
      }
      loop(span, sumLeft_.data() + f, sumRight_.data() + f, frames);
    } else {
      // The last sample frame leads to the first again, or holds.
      const float* at = nullptr;
      const float* next = nullptr;
      if (stream) {
        const uint64_t frame = state.passFirst + index;
        const uint64_t following = voice.looping ? frame + 1 : frame;
        uint32_t readable = 0;
        bool ended = false;
        if (!streamFrames(*stream, frame, following, &readable, &ended)) return streamStops(ended);
        at = stream->frameAt(frame);
        next = stream->frameAt(following);
      } else {
        at = data + index * static_cast<uint64_t>(channels);
        next = voice.looping ? data : at;
      }
      const float t = static_cast<float>(static_cast<int32_t>(fraction >> 16)) * Span::fractionScale;
      mixFrame(at, next, channels, t, span, sumLeft_.data() + f, sumRight_.data() + f);
    }
    position += static_cast<uint64_t>(frames) * increment;
    f += frames;
  }
  state.position = position;
  return true;
}

}  // namespace FMOD::Studio::Kit
