#include "platform/audiokit/decoded_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/audiokit/sound.h"

namespace FMOD {

bool decodable(const t_CodecWaveFormat& format) {
  const bool pcm = format.format == FMOD_SOUND_FORMAT_PCMFLOAT || format.format == FMOD_SOUND_FORMAT_PCM16;
  return pcm && format.channels > 0 && format.frequency > 0;
}

size_t frameBytesOf(const t_CodecWaveFormat& format) {
  return static_cast<size_t>(format.channels) * (format.format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2);
}

uint32_t claimedFrames(const t_CodecWaveFormat& format) {
  // The frame count is the header's claim, which the bytes may not back.
  // 16-bit PCM without blocks is stored as it reads, so its bytes bound the
  // frames too. Nothing bounds a compressed sample, whose packets of a few
  // bytes may each give hundreds of frames.
  const bool readAsStored = format.format == FMOD_SOUND_FORMAT_PCM16 && format.pcmblocksize == 0;
  const size_t frameBytes = frameBytesOf(format);
  if (!readAsStored || frameBytes == 0) return format.lengthpcm;
  return static_cast<uint32_t>(std::min<size_t>(format.lengthpcm, format.lengthbytes / frameBytes));
}

void convertFrames(const uint8_t* bytes, size_t frames, const t_CodecWaveFormat& format, float* out) {
  const bool isFloat = format.format == FMOD_SOUND_FORMAT_PCMFLOAT;
  const size_t bytesPerSample = isFloat ? 4 : 2;
  const size_t frameBytes = frameBytesOf(format);
  const size_t kept = std::min<size_t>(static_cast<size_t>(format.channels), 2);
  for (size_t at = 0; at < frames * frameBytes; at += frameBytes) {
    for (size_t c = 0; c < kept; ++c) {
      const uint8_t* sample = bytes + at + c * bytesPerSample;
      if (isFloat) {
        std::memcpy(out++, sample, 4);
      } else {
        int16_t value;
        std::memcpy(&value, sample, 2);
        *out++ = static_cast<float>(value) / 32768.0f;
      }
    }
  }
}

namespace {

FMOD_RESULT decodeInto(Sound& whole, std::shared_ptr<const DecodedSample>& result) {
  Sound* first = nullptr;
  int count = 0;
  whole.getNumSubSounds(&count);
  if (count > 0) {
    if (FMOD_RESULT r = whole.getSubSound(0, &first); r != FMOD_OK) return r;
    if (!first) return FMOD_ERR_INTERNAL;
  }
  Sound& sound = first ? *first : whole;
  const t_CodecWaveFormat& format = sound.waveFormat();
  if (!decodable(format)) return FMOD_ERR_FORMAT;
  // Its reads would end at the file's end, which is not the end of its data.
  if (format.truncated) return FMOD_ERR_FILE_EOF;
  if (format.lengthpcm == 0) return FMOD_OK;
  const size_t channels = static_cast<size_t>(format.channels);
  const size_t kept = std::min<size_t>(channels, 2);
  const size_t frameBytes = frameBytesOf(format);
  const size_t storedFrames = format.lengthbytes / frameBytes;
  const size_t wanted = claimedFrames(format);
  // The buffer is reserved for no more frames than the bytes hold as stored,
  // and grows past that only with what the codec decodes (a compressed
  // sample gives more), never past the limit.
  if (wanted == 0) return FMOD_ERR_FILE_EOF;
  const size_t mostSamples = sound.decodedSampleLimit() / sizeof(float) / kept * kept;
  try {
    auto decoded = std::make_shared<DecodedSample>();
    DecodedSample& out = *decoded;
    std::vector<float>& samples = out.samples;
    samples.reserve(std::min(std::min(wanted, storedFrames) * kept, mostSamples));
    out.channels = static_cast<int>(kept);
    out.rate = format.frequency;
    if (FMOD_RESULT r = sound.seekData(0); r != FMOD_OK) return r;
    std::vector<uint8_t> block(4096 * frameBytes);
    for (;;) {
      uint32_t read = 0;
      const FMOD_RESULT r = sound.readData(block.data(), static_cast<uint32_t>(block.size()), &read);
      const size_t frames = std::min<size_t>(read / frameBytes, wanted - samples.size() / kept);
      const size_t needed = samples.size() + frames * kept;
      if (needed > mostSamples) return FMOD_ERR_MEMORY;
      // Grows as a vector would, but never past the limit.
      if (needed > samples.capacity()) samples.reserve(std::min(std::max(needed, 2 * samples.capacity()), mostSamples));
      const size_t before = samples.size();
      samples.resize(needed);
      convertFrames(block.data(), frames, format, samples.data() + before);
      if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF) return r;
      if (r == FMOD_ERR_FILE_EOF || read == 0 || samples.size() >= wanted * kept) break;
    }
    if (samples.empty()) return FMOD_ERR_FILE_EOF;
    samples.shrink_to_fit();  // what growing left over
    out.finite = std::all_of(samples.begin(), samples.end(), [](float value) { return std::isfinite(value); });
    result = std::move(decoded);
    return FMOD_OK;
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
}

}  // namespace

std::shared_ptr<const DecodedSample> decodeSample(Sound& sound, FMOD_RESULT* result) {
  std::shared_ptr<const DecodedSample> decoded;
  const FMOD_RESULT r = decodeInto(sound, decoded);
  if (result) *result = r;
  return decoded;
}

}  // namespace FMOD
