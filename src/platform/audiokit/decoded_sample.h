// A waveform's sample data decoded for the mixer: float frames, one or two
// channels interleaved, at the sample's own rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audiokit/result.h"

namespace FMOD {

class Sound;
struct t_CodecWaveFormat;

struct DecodedSample {
  std::vector<float> samples;
  int channels = 1;  // 1 or 2: a third channel and beyond are dropped
  int rate = 48000;
  // False when a sample is not a number or infinite: the mixer keeps its
  // voices silent, as they would make the whole sum so.
  bool finite = true;
  uint32_t frames() const { return channels > 0 ? static_cast<uint32_t>(samples.size()) / static_cast<uint32_t>(channels) : 0; }
};

// 16-bit or float PCM, with channels and a rate: what the kit decodes.
bool decodable(const t_CodecWaveFormat& format);
size_t frameBytesOf(const t_CodecWaveFormat& format);
// The frames a sub-sound gives at most: its header's claim, and for 16-bit
// PCM stored as it reads no more than its bytes hold.
uint32_t claimedFrames(const t_CodecWaveFormat& format);
// Frames of the format (interleaved) as float frames of their first one or
// two channels, 16-bit values scaled to [-1, 1).
void convertFrames(const uint8_t* bytes, size_t frames, const t_CodecWaveFormat& format, float* out);

// Reads the whole sound (a container's first sub-sound) from its start
// through its codec, 16-bit or float PCM out: no more frames than its header
// claims, nor, for 16-bit PCM stored as it reads, than its bytes hold; the
// memory taken follows the frames decoded, never the claim, and stays within
// the sound's decoded-sample limit (Sound::decodedSampleLimit). Null for a
// sound that claims no frames (result 0), and when it does not decode, with
// result (when given) saying why: FMOD_ERR_FORMAT for a sound without
// channels or rate or in another format, FMOD_ERR_FILE_EOF for one that
// claims frames and gives none or whose file ends inside its data
// (t_CodecWaveFormat::truncated), the codec's error, or FMOD_ERR_MEMORY when
// memory runs out or its samples would take more than the limit (refused
// before the buffer grows past it).
std::shared_ptr<const DecodedSample> decodeSample(Sound& sound, FMOD_RESULT* result = nullptr);

}  // namespace FMOD
