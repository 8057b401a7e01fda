// Decodes the Vorbis packets of one FSB5 mode-15 sample: u16-prefixed audio
// packets back to back, up to the end of its bytes or a zero-length packet
// (what follows, such as the padding before the next sample, is none of its
// packets), decoded with libvorbis against the shared setup, and seeks that
// start from the sample's seek table and skim packet block sizes.
#pragma once

#include "platform/audiokit/file.h"
#include "soundbank/fsb_vorbis_setups.h"
#include "soundbank/riff_reader.h"

#include <vorbis/codec.h>

#include <vector>

namespace Vesk::SoundBank {

struct FsbVorbisSample {
  uint32_t key = 0;
  std::vector<UInt32Pair> seekTable;  // {PCM position, byte offset from the data start}
  int channels = 0;
  int frequency = 0;
  uint32_t lengthpcm = 0;
  uint32_t dataStart = 0;  // in the file
  uint32_t dataBytes = 0;
};

class FsbVorbisDecoder {
 public:
  FsbVorbisDecoder() = default;
  ~FsbVorbisDecoder();
  FsbVorbisDecoder(const FsbVorbisDecoder&) = delete;
  FsbVorbisDecoder& operator=(const FsbVorbisDecoder&) = delete;

  // Binds to the cached setup of the sample's key (28 when it is not cached)
  // and positions at sample 0. setups and file are borrowed for the decoder's life.
  FMOD_RESULT initialise(FsbVorbisSetups& setups, FMOD::File& file, const FsbVorbisSample& sample);
  // Up to frames interleaved float frames; stops at the sample count, and at
  // the end of the packets with FMOD_ERR_FILE_EOF.
  FMOD_RESULT read(float* out, uint32_t frames, uint32_t* got);
  // Positions at a PCM sample, exactly as a decode from the start would be.
  FMOD_RESULT seek(uint32_t target);
  uint32_t position() const { return position_; }

 private:
  // Reads the u16 length and the packet at the file position.
  FMOD_RESULT readPacketBytes(const uint8_t** packet, uint32_t* size, uint32_t bytesWanted);
  FMOD_RESULT readPacket();
  FMOD_RESULT skimTo(uint32_t target, uint32_t* packetEnd);

  FMOD::File* file_ = nullptr;
  FsbVorbisSample sample_;
  const vorbis_info* info_ = nullptr;
  int longBlock_ = 0;
  bool bound_ = false;
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  std::vector<uint8_t> buffer_;
  uint64_t filePosition_ = 0;  // next packet's length field, relative to the data start
  uint32_t position_ = 0;      // PCM position of the next sample handed out
};

}  // namespace Vesk::SoundBank
