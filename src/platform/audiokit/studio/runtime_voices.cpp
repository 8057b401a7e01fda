// The runtime's side of mixing: which instrument of which instance sounds,
// with what sample, gain, pan and rate, handed to the mixer at each update.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/numeric.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio::Kit {

namespace {

constexpr int maxBusDepth = 32;
// A one-shot whose sample has played out is ended a little late: a device
// may still be playing the end of it.
constexpr double tailFrames = 4800.0;

bool isZero(const FMOD_GUID& id) { return id == FMOD_GUID{}; }

float nonNegative(float gain) { return gain > 0.0f ? gain : 0.0f; }

FMOD_VECTOR minus(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool sounds(const InstanceRecord& instance) {
  return instance.state == FMOD_STUDIO_PLAYBACK_PLAYING || instance.state == FMOD_STUDIO_PLAYBACK_SUSTAINING ||
         instance.state == FMOD_STUDIO_PLAYBACK_STOPPING;
}

// The cursor is in the instrument, and its parameter (if any) has the value it wants.
bool inside(const InstrumentSpec& instrument, const InstanceRecord& instance) {
  const double cursorMs = instance.timeline.positionMs;
  if (instrument.parameter >= 0) {
    const size_t index = static_cast<size_t>(instrument.parameter);
    if (index >= instance.parameters.size() ||
        !(std::fabs(instance.parameters[index].current - instrument.parameterValue) < 0.5f)) {
      return false;
    }
  }
  return cursorMs >= instrument.positionMs &&
         (instrument.lengthMs <= 0 || cursorMs < static_cast<double>(instrument.positionMs) + instrument.lengthMs);
}

// Output frames of a time, held to half the int range so that the mixer's
// frame counts past it cannot overflow.
int framesOf(double ms) {
  const double frames = std::round(ms * FMOD::MixOutput::sampleRate / 1000.0);
  return std::min(Vesk::truncateClamped<int>(frames), std::numeric_limits<int>::max() / 2);
}

// Sample frames a voice plays per output frame: the instance's pitch times
// the instrument's, at its wave's rate, held to [0, Mixer::maxStep]. None
// when that is not finite: the voice is then silent, holding its place.
std::optional<double> stepOf(int rate, const InstanceRecord& instance, const InstrumentSpec& instrument) {
  const double step = static_cast<double>(rate) / FMOD::MixOutput::sampleRate * instance.pitch * instrument.pitch;
  if (!std::isfinite(step)) return std::nullopt;
  return std::clamp(step, 0.0, Mixer::maxStep);
}

// A small generator of its own, so that the same run picks the same entries.
uint32_t nextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

FMOD_RESULT Runtime::startMixer() { return output_ ? mixer_.start(*output_) : FMOD_OK; }

void Runtime::mixVoices(double elapsedMs) {
  if (core.mixerSuspended_) {
    // A device plays silence meanwhile; the voices come back where they were.
    mixer_.publish(nullptr, 0, 0);
    dropReleasedSamples();
    return;
  }
  int frames = 0;
  if (output_->clockDriven()) {
    mixedMs_ += elapsedMs;
    const int64_t target = std::llround(mixedMs_ * FMOD::MixOutput::sampleRate / 1000.0);
    frames = static_cast<int>(std::max<int64_t>(0, target - mixedFrames_));
    mixedFrames_ += frames;
  } else {
    frames = static_cast<int>(std::lround(elapsedMs * FMOD::MixOutput::sampleRate / 1000.0));
  }

  // Each voice finds its instrument's play through its instance, so the
  // work is one step per voice and per instrument.
  std::erase_if(voices_, [&](Voice& voice) {
    InstanceRecord* instance = instances.find(voice.instance);
    const VoiceFate fate = instance ? fateOf(voice, *instance) : VoiceFate::ends;
    if (fate == VoiceFate::playsOn || fate == VoiceFate::fadesOut) {
      voice.lap = instance->timeline.laps;
      return false;
    }
    if (instance && voice.instrument < instance->plays.size()) {
      InstrumentPlay& play = instance->plays[voice.instrument];
      play.sounding = false;
      play.playedOut = fate == VoiceFate::playedOut;
    }
    if (voice.stream) voice.stream->reportFailure();
    if (voice.sample || voice.stream) {
      retired_.push_back({mixer_.publishedSerial() + 1, std::move(voice.sample), std::move(voice.stream)});
    }
    return true;
  });
  instances.forEach([&](EventInstance* handle, InstanceRecord& instance) {
    if (instance.state == FMOD_STUDIO_PLAYBACK_PLAYING || instance.state == FMOD_STUDIO_PLAYBACK_SUSTAINING) {
      startVoices(handle, instance, *descriptions.find(instance.description));
    } else if (instance.state != FMOD_STUDIO_PLAYBACK_STOPPING) {
      instance.plays.clear();  // a start begins afresh
    }
  });

  voiceParams_.clear();
  // An instance's voices mostly follow each other: its gains are worked out
  // once for them.
  const InstanceRecord* last = nullptr;
  InstanceGains gains;
  for (Voice& voice : voices_) {
    const InstanceRecord& instance = *instances.find(voice.instance);
    const EventSpec& event = *descriptions.find(instance.description)->definition;
    if (&instance != last) {
      gains = instanceGains(instance, event, elapsedMs);
      last = &instance;
    }
    const VoiceParams params = paramsOf(voice, instance, event, gains);
    voiceParams_.push_back(params);
    voice.fadeHandedOut = instance.state == FMOD_STUDIO_PLAYBACK_STOPPED;
    if (!params.paused) voice.framesPlayed += params.step * frames;
  }
  mixer_.publish(voiceParams_.data(), static_cast<int>(voiceParams_.size()), frames);
  dropReleasedSamples();
}

Runtime::VoiceFate Runtime::fateOf(const Voice& voice, const InstanceRecord& instance) const {
  const EventSpec& event = *descriptions.find(instance.description)->definition;
  if (voice.instrument >= event.instruments.size()) return VoiceFate::ends;  // the event was given a new definition
  if (voice.start != instance.starts) return VoiceFate::ends;  // started again: it starts afresh
  if (!sounds(instance)) {
    // Stopped by a fade-out that has ended, not at once nor at the timeline's end.
    const bool fadeEnded = instance.state == FMOD_STUDIO_PLAYBACK_STOPPED && event.fadeOutMs > 0 &&
                           instance.fadeElapsedMs >= event.fadeOutMs;
    return fadeEnded && !voice.fadeHandedOut ? VoiceFate::fadesOut : VoiceFate::ends;
  }
  const InstrumentSpec& instrument = event.instruments[voice.instrument];
  if (!inside(instrument, instance)) return VoiceFate::ends;
  // The mixer stopped its stream where its frames end: it plays no more.
  if (voice.stream && voice.stream->buffer()->stopped()) return VoiceFate::playedOut;
  // A looping waveform plays on across the timeline's loop point; a one-shot
  // starts again there.
  if (!instrument.looping && voice.lap != instance.timeline.laps) return VoiceFate::ends;
  const bool playedOut = !instrument.looping && voice.frames > 0 && voice.framesPlayed >= voice.frames + tailFrames;
  return playedOut ? VoiceFate::playedOut : VoiceFate::playsOn;
}

void Runtime::startVoices(EventInstance* handle, InstanceRecord& instance, const DescriptionRecord& event) {
  const EventSpec& definition = *event.definition;
  const double cursor = instance.timeline.positionMs;
  const uint64_t lap = instance.timeline.laps;
  instance.plays.resize(definition.instruments.size());
  for (size_t i = 0; i < definition.instruments.size(); ++i) {
    const InstrumentSpec& instrument = definition.instruments[i];
    InstrumentPlay& play = instance.plays[i];
    const bool in = inside(instrument, instance);
    if (!in || play.lap != lap) play.playedOut = false;
    play.lap = lap;
    if (!in || play.sounding || play.playedOut || instrument.waves.empty()) continue;
    play.sounding = true;
    Voice voice;
    voice.id = nextVoiceId_++;
    voice.instance = handle;
    voice.instrument = i;
    const FMOD_GUID& wave = instrument.waves[nextEntry(instance, i, instrument)];
    voice.sample = reader_->waveSample(event.bank, wave);
    if (voice.sample) {
      voice.frames = voice.sample->frames();
      voice.rate = voice.sample->rate;
    } else if ((voice.stream = reader_->waveStream(event.bank, wave))) {
      voice.frames = voice.stream->buffer()->length();
      voice.rate = voice.stream->buffer()->rate();
    }
    voice.lap = lap;
    voice.start = instance.starts;
    if (voice.frames > 0) {
      // Entered part-way through an update: the wave starts as far in.
      const double enteredFrames = (cursor - instrument.positionMs) / 1000.0 * FMOD::MixOutput::sampleRate;
      voice.framesPlayed = enteredFrames * stepOf(voice.rate, instance, instrument).value_or(0.0);
    }
    voices_.push_back(voice);
  }
}

uint32_t Runtime::nextEntry(InstanceRecord& instance, size_t index, const InstrumentSpec& instrument) {
  const uint32_t count = static_cast<uint32_t>(instrument.waves.size());
  if (count == 1) return 0;
  if (instance.randomState == 0) instance.randomState = instance.serial;
  if (instrument.order == PlaylistOrder::random) return nextRandom(instance.randomState) % count;
  if (instance.playlists.size() <= index) instance.playlists.resize(index + 1);
  std::vector<uint32_t>& left = instance.playlists[index];
  if (left.empty()) {
    for (uint32_t entry = count; entry > 0; --entry) left.push_back(entry - 1);
    if (instrument.order == PlaylistOrder::shuffle) {
      for (uint32_t i = count - 1; i > 0; --i) std::swap(left[i], left[nextRandom(instance.randomState) % (i + 1)]);
    }
  }
  const uint32_t entry = left.back();
  left.pop_back();
  return entry;
}

Runtime::InstanceGains Runtime::instanceGains(const InstanceRecord& instance, const EventSpec& event,
                                              double elapsedMs) const {
  InstanceGains gains;
  const float gain = nonNegative(instance.volume) * busGain(event.bus);
  const bool fades = instance.state == FMOD_STUDIO_PLAYBACK_STOPPING || instance.state == FMOD_STUDIO_PLAYBACK_STOPPED;
  if (fades && event.fadeOutMs > 0) {
    // Stopped, only a fade-out is handed out (one that has ended, once): the
    // mixer draws the whole fade from the frame it first mixes it. How far
    // the fade had come when this update's frames began (this update ran it
    // on, unless paused) tells a voice that enters fading where it is.
    const double fromMs = instance.paused ? instance.fadeElapsedMs : std::max(0.0, instance.fadeElapsedMs - elapsedMs);
    gains.fadeFrames = std::max(1, framesOf(event.fadeOutMs));
    gains.fadedFrames = std::min(framesOf(fromMs), gains.fadeFrames);
  }
  gains.left = gains.right = gain;
  if (event.is3D) {
    const auto [left, right] = spatialGains(instance, event);
    gains.left *= left;
    gains.right *= right;
  }
  return gains;
}

VoiceParams Runtime::paramsOf(const Voice& voice, const InstanceRecord& instance, const EventSpec& event,
                              const InstanceGains& gains) const {
  const InstrumentSpec& instrument = event.instruments[voice.instrument];
  VoiceParams params;
  params.id = voice.id;
  params.sample = voice.sample.get();
  params.stream = voice.stream ? voice.stream->buffer().get() : nullptr;
  params.startFrame = voice.framesPlayed;
  params.looping = instrument.looping;
  params.paused = instance.paused;
  params.fadeFrames = gains.fadeFrames;
  params.fadedFrames = gains.fadedFrames;
  bool pitched = true;
  if (voice.frames > 0) {
    const std::optional<double> step = stepOf(voice.rate, instance, instrument);
    params.step = step.value_or(0.0);
    pitched = step.has_value();
  }
  const float volume = pitched ? nonNegative(instrument.volume) : 0.0f;
  params.gainLeft = volume * gains.left;
  params.gainRight = volume * gains.right;
  if (!std::isfinite(params.gainLeft) || !std::isfinite(params.gainRight)) params.gainLeft = params.gainRight = 0.0f;
  return params;
}

std::pair<float, float> Runtime::spatialGains(const InstanceRecord& instance, const EventSpec& event) const {
  const Listener& listener = listeners[0];
  const FMOD_VECTOR toEvent =
      minus(instance.attributes.position, listener.attenuationPosition.value_or(listener.attributes.position));
  const float distance = std::sqrt(dot(toEvent, toEvent));
  const float nearest = std::isfinite(event.minimumDistance) ? std::max(0.0f, event.minimumDistance) : 1.0f;
  const float farthest = std::isfinite(event.maximumDistance) ? event.maximumDistance : 20.0f;
  float attenuation = 0.0f;  // also for a listener the scripts placed nowhere (not finite)
  if (distance <= nearest) {
    attenuation = 1.0f;
  } else if (std::isfinite(distance) && farthest > nearest) {
    attenuation = std::clamp((farthest - distance) / (farthest - nearest), 0.0f, 1.0f);
  }
  // Pan from the listener's left-right axis, at constant power.
  const FMOD_VECTOR toSource = minus(instance.attributes.position, listener.attributes.position);
  const FMOD_VECTOR right = cross(listener.attributes.up, listener.attributes.forward);
  const float scale = std::sqrt(dot(toSource, toSource) * dot(right, right));
  const float pan = scale > 0.0f && std::isfinite(scale) ? std::clamp(dot(toSource, right) / scale, -1.0f, 1.0f) : 0.0f;
  const float angle = (pan + 1.0f) * 0.78539816f;
  return {attenuation * std::cos(angle), attenuation * std::sin(angle)};
}

float Runtime::busGain(FMOD_GUID bus) const {
  float gain = 1.0f;
  for (int depth = 0; depth < maxBusDepth; ++depth) {
    const Bus* handle = busById(bus);
    const BusSpec* described = handle ? busSpec(bus) : nullptr;
    if (!described) break;
    const MixerRecord& record = *buses.find(handle);
    gain *= nonNegative(record.volume) * vcaGain(bus);
    if (record.master) return gain;
    bus = described->route;
    if (isZero(bus)) break;
  }
  // The path ends at the master bus, also when a bank leaves a gap in it.
  for (const auto& [id, handle] : busesById_) {
    const MixerRecord& record = *buses.find(handle);
    if (record.master) return gain * nonNegative(record.volume) * vcaGain(id);
  }
  return gain;
}

float Runtime::vcaGain(const FMOD_GUID& bus) const {
  float gain = 1.0f;
  for (const auto& entry : vcasById_) {
    const FMOD_GUID& id = entry.first;
    for (Bank* bank : loadOrder_) {
      const std::vector<VcaSpec>& listed = banks.find(bank)->contents.vcas;
      const auto listing = std::find_if(listed.begin(), listed.end(), [&](const VcaSpec& v) { return v.id == id; });
      if (listing == listed.end()) continue;
      if (std::find(listing->buses.begin(), listing->buses.end(), bus) != listing->buses.end()) {
        gain *= nonNegative(vcas.find(entry.second)->volume);
      }
      break;
    }
  }
  return gain;
}

const BusSpec* Runtime::busSpec(const FMOD_GUID& id) const {
  for (Bank* bank : loadOrder_) {
    for (const BusSpec& bus : banks.find(bank)->contents.buses) {
      if (bus.id == id) return &bus;
    }
  }
  return nullptr;
}

void Runtime::closeStreams() {
  for (Voice& voice : voices_) {
    if (voice.stream) voice.stream->close();
  }
  for (RetiredSample& retired : retired_) {
    if (retired.stream) retired.stream->close();
  }
}

void Runtime::dropReleasedSamples() {
  const uint64_t released = mixer_.releasedSerial();
  std::erase_if(retired_, [&](const RetiredSample& retired) { return retired.serial <= released; });
}

}  // namespace FMOD::Studio::Kit
