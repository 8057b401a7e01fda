// A waveform's sample data decoded for the mixer: float frames, one or two
// channels interleaved, at the sample's own rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audiokit/result.h"

namespace FMOD {

class Sound;

struct DecodedSample {
  std::vector<float> samples;
  int channels = 1;  // 1 or 2: a third channel and beyond are dropped
  int rate = 48000;
  // False when a sample is not a number or infinite: the mixer keeps its
  // voices silent, as they would make the whole sum so.
  bool finite = true;
  uint32_t frames() const { return channels > 0 ? static_cast<uint32_t>(samples.size()) / static_cast<uint32_t>(channels) : 0; }
};

// Reads the whole sound (a container's first sub-sound) from its start
// through its codec, 16-bit or float PCM out: no more frames than its header
// claims, nor, for 16-bit PCM stored as it reads, than its bytes hold; the
// memory taken follows the frames decoded, never the claim. Null for a sound
// without frames, channels or rate, one whose codec fails, or when memory
// runs out.
std::shared_ptr<const DecodedSample> decodeSample(Sound& sound);

}  // namespace FMOD
