// Vorbis setup headers for FSB5 mode-15 samples, which carry only the CRC-32
// of theirs. The table of known headers is data that does not ship with this
// program: it is injected with setTable and is empty by default, so a sample
// whose key is unknown cannot be opened (69). Parsed setups are cached by key
// and channel count (the parsed form is laid out for its channels) and shared
// by every sample that names both, under one lock.
#pragma once

#include "platform/audiokit/lock.h"
#include "platform/audiokit/result.h"

#include <vorbis/codec.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Vesk::SoundBank {

struct FsbVorbisSetupEntry {
  const uint8_t* data = nullptr;  // the whole header, or the patch bytes when base is set
  uint32_t length = 0;            // length of the assembled header packet
  uint32_t key = 0;               // zlib CRC-32 of the assembled header packet
  const uint8_t* base = nullptr;  // another entry's whole header to copy first, or null
  uint32_t patchOffset = 0;
  uint32_t patchLength = 0;
  // The short and long block-size exponents, which the identification header
  // (not stored in FSB5) gives the decoder.
  uint8_t blockSizeExponents[2] = {};
};

// The program's table of setup headers, looked up by key.
using FsbVorbisSetupTable = std::vector<FsbVorbisSetupEntry>;

class FsbVorbisSetups {
 public:
  FsbVorbisSetups() = default;
  ~FsbVorbisSetups();
  FsbVorbisSetups(const FsbVorbisSetups&) = delete;
  FsbVorbisSetups& operator=(const FsbVorbisSetups&) = delete;

  // The entries' bytes are borrowed and must outlive every cached setup.
  void setTable(FsbVorbisSetupTable table);

  // Takes a reference to the parsed setup of key for that many channels,
  // parsing it on first use (at the first sample's rate).
  FMOD_RESULT findSetup(int channels, int rate, uint32_t key);
  FMOD_RESULT releaseSetup(uint32_t key, int channels);
  // Binds a decoder state to the cached setup (28 when not cached). The setup
  // is borrowed: the caller holds a reference while vd lives.
  FMOD_RESULT initialiseDecoder(uint32_t key, int channels, vorbis_dsp_state& vd, vorbis_block& vb);
  // The parsed setup while a reference is held, else null. Borrowed.
  const vorbis_info* parsedSetup(uint32_t key, int channels);
  // The long block size of a cached setup (0 when not cached).
  int longBlockSize(uint32_t key, int channels);
  int referenceCount(uint32_t key, int channels);

 private:
  struct Parsed {
    uint32_t key = 0;
    int channels = 0;
    int references = 0;
    vorbis_info info;
    vorbis_comment comment;
  };
  FMOD_RESULT assemble(const FsbVorbisSetupEntry& entry, std::vector<uint8_t>& out) const;
  Parsed* cached(uint32_t key, int channels);

  FMOD::CriticalSection lock_;
  FsbVorbisSetupTable table_;
  std::list<std::unique_ptr<Parsed>> cache_;
};

}  // namespace Vesk::SoundBank
