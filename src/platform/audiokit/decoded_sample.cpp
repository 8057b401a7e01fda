#include "platform/audiokit/decoded_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/audiokit/sound.h"

namespace FMOD {

std::shared_ptr<const DecodedSample> decodeSample(Sound& whole) {
  Sound* first = nullptr;
  int count = 0;
  whole.getNumSubSounds(&count);
  if (count > 0 && (whole.getSubSound(0, &first) != FMOD_OK || !first)) return nullptr;
  Sound& sound = first ? *first : whole;
  const t_CodecWaveFormat& format = sound.waveFormat();
  const bool isFloat = format.format == FMOD_SOUND_FORMAT_PCMFLOAT;
  if ((!isFloat && format.format != FMOD_SOUND_FORMAT_PCM16) || format.channels <= 0 || format.frequency <= 0 ||
      format.lengthpcm == 0) {
    return nullptr;
  }
  const size_t channels = static_cast<size_t>(format.channels);
  const size_t kept = std::min<size_t>(channels, 2);
  const size_t bytesPerSample = isFloat ? 4 : 2;
  const size_t frameBytes = channels * bytesPerSample;
  // The frame count is the header's claim, which the bytes may not back: the
  // buffer is reserved for no more frames than the bytes hold as stored, and
  // grows past that only with what the codec decodes (a compressed sample
  // gives more). 16-bit PCM without blocks is stored as it reads, so its
  // bytes bound the frames too.
  const size_t storedFrames = format.lengthbytes / frameBytes;
  const bool readAsStored = !isFloat && format.pcmblocksize == 0;
  const size_t wanted = readAsStored ? std::min<size_t>(format.lengthpcm, storedFrames) : format.lengthpcm;
  if (wanted == 0) return nullptr;
  try {
    auto decoded = std::make_shared<DecodedSample>();
    DecodedSample& out = *decoded;
    out.samples.reserve(std::min(wanted, storedFrames) * kept);
    out.channels = static_cast<int>(kept);
    out.rate = format.frequency;
    if (sound.seekData(0) != FMOD_OK) return nullptr;
    std::vector<uint8_t> block(4096 * frameBytes);
    for (;;) {
      uint32_t read = 0;
      const FMOD_RESULT r = sound.readData(block.data(), static_cast<uint32_t>(block.size()), &read);
      for (size_t at = 0; at + frameBytes <= read; at += frameBytes) {
        for (size_t c = 0; c < kept; ++c) {
          const uint8_t* sample = block.data() + at + c * bytesPerSample;
          if (isFloat) {
            float value;
            std::memcpy(&value, sample, 4);
            out.samples.push_back(value);
          } else {
            int16_t value;
            std::memcpy(&value, sample, 2);
            out.samples.push_back(static_cast<float>(value) / 32768.0f);
          }
        }
      }
      if (r == FMOD_ERR_FILE_EOF || read == 0 || out.frames() >= wanted) break;
      if (r != FMOD_OK) return nullptr;
    }
    if (out.samples.empty()) return nullptr;
    if (out.samples.size() > wanted * kept) out.samples.resize(wanted * kept);
    out.samples.shrink_to_fit();  // what growing left over
    out.finite = std::all_of(out.samples.begin(), out.samples.end(), [](float value) { return std::isfinite(value); });
    return decoded;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace FMOD
