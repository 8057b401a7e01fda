#include "platform/audiokit/studio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace FMOD::Studio::Kit {

namespace {

// A device with less room than this is left to play for a while.
constexpr int minDeviceFrames = 128;
constexpr auto deviceWait = std::chrono::milliseconds(2);

float clip(float sample) {
  if (std::isnan(sample)) return 0.0f;
  return sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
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

void Mixer::publish(const VoiceParams* voices, int count, int frames) {
  {
    const std::lock_guard<std::mutex> held(lock_);
    pending_.count = std::clamp(count, 0, maxVoices);
    std::copy_n(voices, pending_.count, pending_.voices.begin());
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

void Mixer::take() {
  std::unique_lock<std::mutex> held(lock_, std::try_to_lock);
  if (!held.owns_lock() || pending_.serial == current_.serial) return;
  current_.count = pending_.count;
  current_.serial = pending_.serial;
  std::copy_n(pending_.voices.begin(), pending_.count, current_.voices.begin());
  held.unlock();

  // Both lists ascend by id: voices that stay keep their state, new ones
  // start where they are told, and the rest are gone.
  int old = 0;
  int kept = 0;
  for (int i = 0; i < current_.count; ++i) {
    const VoiceParams& voice = current_.voices[static_cast<size_t>(i)];
    auto before = [&] { return old < maxVoices && states_[static_cast<size_t>(old)].id != 0; };
    while (before() && states_[static_cast<size_t>(old)].id < voice.id) ++old;
    VoiceState& state = merged_[static_cast<size_t>(kept++)];
    if (before() && states_[static_cast<size_t>(old)].id == voice.id) {
      state = states_[static_cast<size_t>(old)];
    } else {
      state = {voice.id, voice.startFrame, voice.gainLeft, voice.gainRight};
    }
  }
  for (int i = kept; i < maxVoices; ++i) merged_[static_cast<size_t>(i)] = {};
  states_.swap(merged_);
  taken_.store(current_.serial, std::memory_order_release);
}

void Mixer::mix(float* out, int frames) {
  take();
  const int count = std::clamp(frames, 0, blockFrames);
  std::fill_n(sum_.begin(), count * 2, 0.0f);
  for (int i = 0; i < current_.count; ++i) {
    mixVoice(current_.voices[static_cast<size_t>(i)], states_[static_cast<size_t>(i)], count);
  }
  for (int s = 0; s < count * 2; ++s) out[s] = clip(sum_[static_cast<size_t>(s)]);
}

void Mixer::mixVoice(const VoiceParams& voice, VoiceState& state, int frames) {
  const DecodedSample* sample = voice.sample;
  if (voice.paused || !sample) return;
  const uint32_t length = sample->frames();
  if (length == 0) return;
  const double end = length;
  double position = state.position;
  if (!voice.looping && position >= end) return;

  // A changed gain moves there over this block instead of jumping.
  const float left0 = state.gainLeft, right0 = state.gainRight;
  const float leftStep = (voice.gainLeft - left0) / static_cast<float>(frames);
  const float rightStep = (voice.gainRight - right0) / static_cast<float>(frames);
  const bool ramps = leftStep != 0.0f || rightStep != 0.0f;
  const float* data = sample->samples.data();
  const bool stereo = sample->channels == 2;
  for (int f = 0; f < frames; ++f) {
    if (position >= end) {
      if (!voice.looping) break;
      position = std::fmod(position, end);
    }
    const uint32_t at = static_cast<uint32_t>(position);
    const float fraction = static_cast<float>(position - at);
    const uint32_t next = at + 1 < length ? at + 1 : (voice.looping ? 0 : at);
    const float gainLeft = ramps ? left0 + leftStep * static_cast<float>(f + 1) : voice.gainLeft;
    const float gainRight = ramps ? right0 + rightStep * static_cast<float>(f + 1) : voice.gainRight;
    float left, right;
    if (stereo) {
      left = data[at * 2] + (data[next * 2] - data[at * 2]) * fraction;
      right = data[at * 2 + 1] + (data[next * 2 + 1] - data[at * 2 + 1]) * fraction;
    } else {
      left = right = data[at] + (data[next] - data[at]) * fraction;
    }
    sum_[static_cast<size_t>(f * 2)] += left * gainLeft;
    sum_[static_cast<size_t>(f * 2 + 1)] += right * gainRight;
    position += voice.step;
  }
  state.position = position;
  state.gainLeft = voice.gainLeft;
  state.gainRight = voice.gainRight;
}

}  // namespace FMOD::Studio::Kit
