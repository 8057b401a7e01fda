// Every set of the mixer's loops that this processor runs mixes the bits the
// baseline mixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/audiokit/studio/mix_loops.h"
#include "platform/audiokit/studio/mixer.h"

namespace FMOD::Studio::Kit {
namespace {

// Samples no two frames alike, channels interleaved.
DecodedSample samplesOf(int channels, uint32_t frames) {
  DecodedSample sample;
  sample.channels = channels;
  for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i) {
    sample.samples.push_back(0.5f * std::sin(0.37f * static_cast<float>(i)) + 0.001f * static_cast<float>(i % 7));
  }
  return sample;
}

// Voices of every kind a loop is picked for: mono and stereo, steps under a
// frame (the windowed loads) and over, looping across the sample's end and
// a one-shot ending; three snapshots move their gains (gliding, fading) and
// their levels (entering, pausing, leaving), mixed in blocks of odd sizes.
std::vector<float> mixOfEveryKind() {
  const DecodedSample mono = samplesOf(1, 997), stereo = samplesOf(2, 613), shortMono = samplesOf(1, 300);
  struct Voice {
    const DecodedSample* sample;
    double step;
    bool looping;
  };
  const Voice kinds[] = {
      {&mono, 22050.0 / 48000.0, true}, {&mono, 0.85, true},     {&mono, 1.0, true},   {&mono, 1.7, true},
      {&mono, 3.3, true},              {&stereo, 0.46, true},   {&stereo, 1.3, true}, {&shortMono, 0.7, false},
  };
  std::vector<VoiceParams> voices;
  for (const Voice& kind : kinds) {
    VoiceParams voice;
    voice.id = voices.size() + 1;
    voice.sample = kind.sample;
    voice.step = kind.step;
    voice.startFrame = 3.25 * static_cast<double>(voice.id);
    voice.looping = kind.looping;
    voice.gainLeft = 0.1f + 0.01f * static_cast<float>(voice.id);
    voice.gainRight = 0.1f - 0.005f * static_cast<float>(voice.id);
    voices.push_back(voice);
  }
  Mixer mixer;
  std::vector<float> heard, block(Mixer::blockFrames * 2);
  auto mixBlocks = [&] {
    for (int frames : {512, 288, 100, 7, 33}) {
      mixer.mix(block.data(), frames);
      heard.insert(heard.end(), block.begin(), block.begin() + frames * 2);
    }
  };
  mixer.publish(voices.data(), static_cast<int>(voices.size()), 0);
  mixBlocks();
  for (VoiceParams& voice : voices) voice.gainLeft *= 1.5f;
  voices[1].paused = true;
  voices[2].fadeFrames = 700;
  mixer.publish(voices.data(), static_cast<int>(voices.size()), 0);
  mixBlocks();
  voices.erase(voices.begin() + 3);
  mixer.publish(voices.data(), static_cast<int>(voices.size()), 0);
  mixBlocks();
  return heard;
}

TEST(MixLoops, EverySetThisProcessorRunsMixesTheBaselinesBits) {
  const LoopSet chosen = loopSetInUse();
  ASSERT_TRUE(useLoopSet(LoopSet::baseline));
  const std::vector<float> baseline = mixOfEveryKind();
  ASSERT_GT(*std::max_element(baseline.begin(), baseline.end()), 0.1f);
  for (LoopSet set : {LoopSet::avx2, LoopSet::avx512}) {
    SCOPED_TRACE(loopSetNames[static_cast<size_t>(set)]);
    if (!useLoopSet(set)) continue;
    const std::vector<float> heard = mixOfEveryKind();
    ASSERT_EQ(heard.size(), baseline.size());
    for (size_t i = 0; i < heard.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(heard[i]), std::bit_cast<uint32_t>(baseline[i])) << "sample " << i;
    }
  }
  useLoopSet(chosen);
}

}  // namespace
}  // namespace FMOD::Studio::Kit
