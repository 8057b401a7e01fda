#include "demo_sounds.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DemoSounds {

namespace {

constexpr uint32_t kRateIndex = 5;  // 22050 Hz in the FSB5 rate table

// Sine of a phase (a full turn is 2^32) in [-32767, 32767], by Bhaskara's
// rational approximation (within 0.2 % of full scale). The top bit picks the
// half turn, the next 15 the place in it.
int32_t sine(uint32_t phase) {
  const int64_t half = (phase >> 16) & 0x7FFF;  // 0 to 32767 across half a turn
  const int64_t p = half * (32768 - half);
  const int64_t value = 4 * p * 32767 / (1342177280 - p);
  return static_cast<int32_t>(phase & 0x80000000u ? -value : value);
}

// The phase step of a frequency in millihertz.
uint32_t stepOf(int64_t milliHertz) { return static_cast<uint32_t>((milliHertz << 32) / (int64_t{kRate} * 1000)); }

// A note: partials under an envelope that rises over attack samples and
// falls by decay (out of 65536) each sample after.
void note(std::vector<int32_t>& out, int32_t start, int32_t length, const std::vector<Partial>& partials,
          int32_t level, int32_t attack, int32_t decay) {
  std::vector<uint32_t> phases(partials.size(), 0);
  int64_t envelope = 65536;
  for (int32_t i = 0; i < length && start + i < static_cast<int32_t>(out.size()); ++i) {
    int64_t sum = 0;
    for (size_t k = 0; k < partials.size(); ++k) {
      sum += int64_t{sine(phases[k])} * partials[k].weight / 256;
      phases[k] += stepOf(partials[k].milliHertz);
    }
    const int64_t rise = i < attack ? int64_t{i} * 65536 / attack : 65536;
    out[static_cast<size_t>(start + i)] += static_cast<int32_t>(sum * level / 32767 * rise / 65536 * envelope / 65536);
    if (i >= attack) envelope = envelope * decay / 65536;
  }
}

// Noise through a one-pole low-pass (shift sets how low), at level.
void rumble(std::vector<int32_t>& out, int32_t shift, int32_t level, uint32_t seed) {
  int64_t smooth = 0;
  for (int32_t& sample : out) {
    seed = seed * 1664525u + 1013904223u;
    const int64_t white = static_cast<int32_t>(seed >> 16) - 32768;
    smooth += (white - smooth) >> shift;
    sample += static_cast<int32_t>(smooth * level / 8192);
  }
}

// Fades the first and last count samples in and out.
void edges(std::vector<int32_t>& out, int32_t count) {
  const int32_t n = static_cast<int32_t>(out.size());
  for (int32_t i = 0; i < count && i < n; ++i) {
    out[static_cast<size_t>(i)] = out[static_cast<size_t>(i)] * i / count;
    out[static_cast<size_t>(n - 1 - i)] = out[static_cast<size_t>(n - 1 - i)] * i / count;
  }
}

int32_t samplesOf(int32_t ms) { return kRate * ms / 1000; }

}  // namespace

BankWriter::FsbSample synthesize(Sound sound, const std::string& name) {
  std::vector<int32_t> out;
  switch (sound) {
    case Sound::tap:
      out.assign(static_cast<size_t>(samplesOf(90)), 0);
      note(out, 0, samplesOf(90), {{1320000, 256}, {2640000, 96}}, 9000, 40, 65380);
      break;
    case Sound::playButton:
      out.assign(static_cast<size_t>(samplesOf(160)), 0);
      note(out, 0, samplesOf(80), {{660000, 256}, {1320000, 64}}, 9000, 40, 65480);
      note(out, samplesOf(80), samplesOf(80), {{990000, 256}, {1980000, 64}}, 9000, 40, 65480);
      break;
    case Sound::birds:
      out.assign(static_cast<size_t>(samplesOf(2000)), 0);
      for (int32_t at : {300, 420, 900, 1400, 1500}) {
        note(out, samplesOf(at), samplesOf(90), {{3200000, 256}, {4100000, 80}}, 6000, 200, 65420);
      }
      break;
    case Sound::hum:
      out.assign(static_cast<size_t>(kRate), 0);
      note(out, 0, kRate, {kHumPartials.begin(), kHumPartials.end()}, kHumLevel, 1, 65536);
      break;
    case Sound::chime:
      out.assign(static_cast<size_t>(samplesOf(1500)), 0);
      note(out, 0, samplesOf(1500), {{880000, 256}, {1320000, 150}, {2217000, 70}}, 9000, 60, 65500);
      break;
    case Sound::gate:
      out.assign(static_cast<size_t>(samplesOf(700)), 0);
      rumble(out, 5, 9000, 0x6a7e);
      note(out, 0, samplesOf(700), {{55000, 256}, {82500, 128}}, 6000, 400, 65530);
      edges(out, samplesOf(150));
      break;
    case Sound::rubble:
      out.assign(static_cast<size_t>(kRate), 0);
      rumble(out, 3, 7000, 0x0bb1e);
      edges(out, samplesOf(20));
      break;
    case Sound::titleTheme:
      // An arpeggio over a drone, two seconds that loop.
      out.assign(static_cast<size_t>(2 * kRate), 0);
      note(out, 0, 2 * kRate, {{110000, 256}}, 2500, 1, 65536);
      for (int32_t step = 0; step < 4; ++step) {
        const int64_t notes[] = {220000, 261626, 329628, 391995};
        note(out, step * samplesOf(500), samplesOf(500), {{notes[step], 256}, {notes[step] * 2, 60}}, 7000, 80,
             65520);
      }
      break;
  }
  BankWriter::FsbSample sample;
  sample.rateIndex = kRateIndex;
  sample.sampleCount = static_cast<uint32_t>(out.size());
  for (int32_t value : out) {
    const int32_t clipped = std::clamp<int32_t>(value, -32767, 32767);
    sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(clipped)));
  }
  sample.name = name;
  return sample;
}

}  // namespace DemoSounds
