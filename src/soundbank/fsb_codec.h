// The kit's codec for FSB5 sample banks ("FMOD FSB Codec"): header checks,
// the packed sample headers and their chunks, the wave format of each
// sample, and a cache of header tables shared by every sound opened from the
// same block. Sample data are read as 16-bit PCM (mode 2) or decoded as
// Vorbis (mode 15); the other accepted modes report their format only.
#pragma once

#include "platform/audiokit/codec.h"
#include "platform/audiokit/lock.h"
#include "platform/audiokit/system.h"
#include "soundbank/fsb_vorbis_decoder.h"
#include "soundbank/fsb_vorbis_setups.h"

#include <array>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace Vesk::SoundBank {

constexpr uint32_t kFsbHeaderBytes = 60;

// The header tables of one FSB5 block, shared by the sounds opened from it:
// one entry of the system's shared header cache.
struct FsbSharedHeaderCache {
  std::array<uint8_t, 16> hash{};
  int references = 0;
  uint32_t sampleCount = 0;
  bool bigEndian = false;
  uint32_t mode = 0;
  uint32_t dataStart = 0;
  uint32_t dataBytes = 0;  // held to the bytes the block holds
  uint32_t claimedDataBytes = 0;  // as the header says, past dataBytes in a cut block
  std::vector<uint8_t> sampleHeaders;  // type-6 chunks already in host order
  std::vector<uint32_t> headerOffsets;  // per sample, into sampleHeaders
  std::vector<uint8_t> nameTable;      // empty when not loaded
  bool namesLoaded = false;
  // Setups referenced by this entry (mode 15): key and channel count.
  std::vector<std::pair<uint32_t, int>> vorbisSetups;
};

// A sample's codec-data chunk: the bytes of its first chunk of type 6, 9, 11 or 15.
struct FsbCodecChunk {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

class FsbCodecFactory;

class FsbCodec final : public FMOD::Codec {
 public:
  explicit FsbCodec(FsbCodecFactory& factory) : factory_(factory) {}
  ~FsbCodec() override;

  FMOD_RESULT open(FMOD::File& file, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO& exinfo) override;
  int numSubSounds() const override { return subSounds_; }
  FMOD_RESULT getWaveFormat(int index, FMOD::t_CodecWaveFormat& out) override;
  FMOD_RESULT soundCreate(int index, std::vector<FMOD::t_SyncPoint>& syncPoints) override;
  FMOD_RESULT setPosition(int index, uint32_t pcm) override;
  FMOD_RESULT read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
  FMOD_RESULT reset() override;

  // The format of sub-sound index and where its data start in the file.
  FMOD_RESULT sampleFormat(int index, FMOD::t_CodecWaveFormat& out, uint32_t* dataPosition) const;
  // Borrowed; valid while the codec is open. Size 0 when the sample has none.
  FsbCodecChunk codecChunk(int index) const;
  // 0 for little-endian 16-bit PCM, which plays in place from memory; else 39.
  FMOD_RESULT memoryPointTest() const override;

 private:
  // Maps a sub-sound through the inclusion list; false when out of range.
  bool sampleOf(int index, uint32_t* sample) const;
  FMOD_RESULT vorbisSample(int index, FsbVorbisSample& out) const;

  FsbCodecFactory& factory_;
  FMOD::File* file_ = nullptr;
  FsbSharedHeaderCache* header_ = nullptr;
  std::vector<int> inclusion_;
  int subSounds_ = 0;
  int active_ = -1;
  FMOD::t_CodecWaveFormat activeFormat_;
  uint32_t activeData_ = 0;
  uint32_t pcmPosition_ = 0;
  std::unique_ptr<FsbVorbisDecoder> vorbis_;
};

// Registered with a kit system; owns the shared header cache and the Vorbis
// setups of every FSB5 block that system opens.
class FsbCodecFactory final : public FMOD::CodecFactory {
 public:
  const char* name() const override { return "FMOD FSB Codec"; }
  FMOD_SOUND_TYPE type() const override { return FMOD_SOUND_TYPE_FSB; }
  std::unique_ptr<FMOD::Codec> create() override { return std::make_unique<FsbCodec>(*this); }

  // Borrowed; lives as long as the factory (that is, the system).
  FsbVorbisSetups& vorbisSetups() { return vorbisSetups_; }
  // Number of blocks whose header tables are cached.
  size_t cachedHeaders();

 private:
  friend class FsbCodec;
  FsbSharedHeaderCache* findCached(const uint8_t hash[16]);  // takes a reference; lock held by caller
  void releaseHeader(FsbSharedHeaderCache* header);

  FMOD::CriticalSection lock_;
  std::list<std::unique_ptr<FsbSharedHeaderCache>> cache_;
  std::list<std::unique_ptr<FsbSharedHeaderCache>> unshared_;  // blocks whose hash is zero
  FsbVorbisSetups vorbisSetups_;
};

// Registers the FSB codec with the system. Borrowed; lives as long as the system.
FsbCodecFactory& registerFsbCodec(FMOD::System& system);

}  // namespace Vesk::SoundBank
