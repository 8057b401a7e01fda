// A codec that says what the test tells it: its one sample has the wave
// format given and decodes to a number of frames of zeros, whatever its bytes.
// The suites make sounds with it whose headers claim more (or other) than
// their bytes give.
#pragma once

#include "platform/audiokit/codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace AudioKitTest {

struct Claim {
  FMOD::t_CodecWaveFormat format;
  uint32_t frames = 0;  // decoded before the end of the data
  FMOD_RESULT end = FMOD_ERR_FILE_EOF;  // what the read that reaches that end answers
  uint32_t* given = nullptr;  // when set, counts the frames handed out
};

inline FMOD::t_CodecWaveFormat claimedFormat(FMOD_SOUND_FORMAT format, int channels, uint32_t lengthpcm,
                                             uint32_t lengthbytes, uint32_t pcmblocksize = 0) {
  FMOD::t_CodecWaveFormat f;
  f.format = format;
  f.channels = channels;
  f.frequency = 22050;
  f.lengthpcm = lengthpcm;
  f.lengthbytes = lengthbytes;
  f.pcmblocksize = pcmblocksize;
  return f;
}

class ClaimCodec final : public FMOD::Codec {
 public:
  explicit ClaimCodec(const Claim& claim) : claim_(claim) {}
  FMOD_RESULT open(FMOD::File&, FMOD_MODE, FMOD_CREATESOUNDEXINFO&) override { return FMOD_OK; }
  int numSubSounds() const override { return 1; }
  FMOD_RESULT getWaveFormat(int, FMOD::t_CodecWaveFormat& out) override {
    out = claim_.format;
    return FMOD_OK;
  }
  FMOD_RESULT soundCreate(int, std::vector<FMOD::t_SyncPoint>&) override { return FMOD_OK; }
  FMOD_RESULT setPosition(int, uint32_t pcm) override {
    position_ = pcm;
    return FMOD_OK;
  }
  FMOD_RESULT read(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    const uint32_t frameBytes = static_cast<uint32_t>(claim_.format.channels) *
                                (claim_.format.format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4u : 2u);
    const uint32_t wanted = size / frameBytes;
    const uint32_t given = std::min(wanted, claim_.frames - std::min(position_, claim_.frames));
    std::memset(buffer, 0, size_t{given} * frameBytes);
    position_ += given;
    if (claim_.given) *claim_.given += given;
    *bytesRead = given * frameBytes;
    return given < wanted ? claim_.end : FMOD_OK;
  }
  FMOD_RESULT reset() override { return FMOD_OK; }

 private:
  const Claim& claim_;
  uint32_t position_ = 0;
};

// Makes claim codecs for sounds of the type; the claim is borrowed and must
// outlive the system.
class ClaimFactory final : public FMOD::CodecFactory {
 public:
  ClaimFactory(const Claim& claim, FMOD_SOUND_TYPE type) : claim_(claim), type_(type) {}
  const char* name() const override { return "claim"; }
  FMOD_SOUND_TYPE type() const override { return type_; }
  std::unique_ptr<FMOD::Codec> create() override { return std::make_unique<ClaimCodec>(claim_); }

 private:
  const Claim& claim_;
  FMOD_SOUND_TYPE type_;
};

}  // namespace AudioKitTest
