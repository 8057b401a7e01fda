// The audio kit's mixer: 64 looping voices of 22050 Hz samples, each at its
// own pitch (so every one is resampled, by linear interpolation), panned and
// mixed into one second of 48 kHz stereo per iteration, as the kit's mixer
// thread mixes it block by block. The samples and the snapshot are made out
// of the timed loop. Times are per second of audio in milliseconds, the best
// of five runs; the target is under 10 ms (a hundredth of one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "best_of.h"
#include "platform/audiokit/mixer.h"

namespace {

using FMOD::Studio::Kit::Mixer;
using FMOD::Studio::Kit::VoiceParams;

constexpr int kVoices = 64;
constexpr int kRate = 22050;

void MixOneSecond(benchmark::State& state) {
  std::vector<FMOD::DecodedSample> samples(kVoices);
  std::vector<VoiceParams> voices(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    FMOD::DecodedSample& sample = samples[static_cast<size_t>(v)];
    sample.rate = kRate;
    sample.samples.resize(kRate);
    for (int i = 0; i < kRate; ++i) {
      sample.samples[static_cast<size_t>(i)] = 0.1f * std::sin(static_cast<float>(i) * 0.05f * static_cast<float>(v + 1));
    }
    VoiceParams& voice = voices[static_cast<size_t>(v)];
    voice.id = static_cast<uint64_t>(v + 1);
    voice.sample = &sample;
    voice.step = static_cast<double>(kRate) / 48000.0 * (0.8 + 0.4 * v / kVoices);
    voice.gainLeft = 0.2f + 0.01f * static_cast<float>(v);
    voice.gainRight = 0.9f - 0.01f * static_cast<float>(v);
    voice.looping = true;
  }
  Mixer mixer;
  mixer.publish(voices.data(), kVoices, 0);
  std::vector<float> out(Mixer::blockFrames * 2);
  for (auto _ : state) {
    for (int done = 0; done < 48000; done += Mixer::blockFrames) {
      mixer.mix(out.data(), std::min(Mixer::blockFrames, 48000 - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["voices"] = kVoices;
  state.SetLabel("ms per second of 48 kHz stereo (target under 10)");
}

BENCHMARK(MixOneSecond)->Unit(benchmark::kMillisecond)->Apply(VeskBench::bestOfFive);

}  // namespace
