/*
 * Turns the length-prefixed Vorbis packets of one sample into interleaved float frames. Reading
 * drains what libvorbis has ready and feeds it another packet only when nothing is left. Seeking
 * skims block sizes without decoding, then decodes and discards up to the exact target. Both work
 * on filePosition_, the offset of the next packet, and position_, the number of the next frame, so
 * a seek has to set the two to match. initialise must succeed before either is used.
 */
#include "soundbank/fsb_vorbis_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Vesk::SoundBank {

namespace {

// Channel planes to interleaved frames; mono and stereo, by far the most
// common, get loops of their own.
void interleave(float* const* planes, uint32_t channels, uint32_t frames, float* out) {
  if (channels == 1) {
    std::memcpy(out, planes[0], std::size_t{frames} * sizeof(float));
  } else if (channels == 2) {
    const float* left = planes[0];
    const float* right = planes[1];
    for (uint32_t i = 0; i < frames; ++i) {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  } else {
    for (uint32_t c = 0; c < channels; ++c) {
      const float* plane = planes[c];
      for (uint32_t i = 0; i < frames; ++i) out[std::size_t{i} * channels + c] = plane[i];
    }
  }
}

}  // namespace

FsbVorbisDecoder::~FsbVorbisDecoder() {
  if (bound_) {
    // The block was initialised against the dsp state, so it is cleared first.
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
  }
}

FMOD_RESULT FsbVorbisDecoder::initialise(FsbVorbisSetups& setups, FMOD::File& file, const FsbVorbisSample& sample) {
  if (bound_) return FMOD_ERR_INTERNAL;
  if (FMOD_RESULT r = setups.initialiseDecoder(sample.key, sample.channels, dsp_, block_); r != FMOD_OK) return r;
  bound_ = true;
  // No reference is taken on the setup: the caller must hold one from findSetup until this decoder
  // is destroyed, since dsp_ and info_ point into the cached entry.
  info_ = setups.parsedSetup(sample.key, sample.channels);
  longBlock_ = setups.longBlockSize(sample.key, sample.channels);
  file_ = &file;
  sample_ = sample;
  filePosition_ = 0;
  position_ = 0;
  return FMOD_OK;
}

FMOD_RESULT FsbVorbisDecoder::readPacketBytes(const uint8_t** packet, uint32_t* size, uint32_t bytesWanted) {
  const uint64_t dataBytes = sample_.dataBytes;
  if (filePosition_ + 2 > dataBytes) return FMOD_ERR_FILE_EOF;
  const uint64_t at = uint64_t{sample_.dataStart} + filePosition_;
  if (at + 2 > UINT32_MAX) return FMOD_ERR_FILE_EOF;
  if (FMOD_RESULT r = file_->seek(static_cast<uint32_t>(at)); r != FMOD_OK) return r;
  uint16_t length = 0;
  uint32_t got = 0;
  if (FMOD_RESULT r = file_->readValues(&length, 2, 2, &got); r != FMOD_OK) return r;
  // The packets end with the sample's bytes, or at a zero-length packet: the
  // padding that aligns the next sample.
  if (length == 0 || filePosition_ + 2 + length > dataBytes) return FMOD_ERR_FILE_EOF;
  *size = length;
  const uint32_t wanted = std::min<uint32_t>(length, bytesWanted);
  // The in-place bytes serve only a request for the whole packet; the 4-byte read of a skim goes
  // through buffer_ when the packet is longer.
  if (const uint8_t* inPlace = file_->peek(wanted); inPlace && wanted == length) {
    *packet = inPlace;
  } else {
    try {
      buffer_.assign(wanted + 4, 0);  // zero bytes after the packet for the decoder's bit reader
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    if (wanted > 0) {
      if (FMOD_RESULT r = file_->read(buffer_.data(), wanted, &got); r != FMOD_OK) return r;
    }
    *packet = buffer_.data();
  }
  // Moves past the whole packet even when only its first bytes were read: a 300-byte packet
  // advances this by 302. The error returns above leave it unchanged.
  filePosition_ += 2 + uint64_t{length};
  return FMOD_OK;
}

FMOD_RESULT FsbVorbisDecoder::readPacket() {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (FMOD_RESULT r = readPacketBytes(&bytes, &size, UINT32_MAX); r != FMOD_OK) return r;
  ogg_packet op{};
  op.packet = const_cast<unsigned char*>(bytes);
  op.bytes = static_cast<long>(size);
  // No granule position is known; position_ does the counting instead.
  op.granulepos = -1;
  if (vorbis_synthesis(&block_, &op) != 0) return FMOD_ERR_FILE_BAD;
  if (vorbis_synthesis_blockin(&dsp_, &block_) != 0) return FMOD_ERR_FILE_BAD;
  return FMOD_OK;
}

FMOD_RESULT FsbVorbisDecoder::read(float* out, uint32_t frames, uint32_t* got) {
  *got = 0;
  if (!bound_) return FMOD_ERR_INTERNAL;
  const uint32_t channels = static_cast<uint32_t>(sample_.channels);
  while (*got < frames) {
    // A request past the end still hands out the rest: at frame 900 of 1000, asking for 256 ends
    // with *got at 100 and FMOD_ERR_FILE_EOF.
    if (position_ >= sample_.lengthpcm) return FMOD_ERR_FILE_EOF;
    float** pcm = nullptr;
    const int available = vorbis_synthesis_pcmout(&dsp_, &pcm);
    if (available > 0) {
      const uint32_t n = std::min({static_cast<uint32_t>(available), frames - *got, sample_.lengthpcm - position_});
      interleave(pcm, channels, n, out + std::size_t{*got} * channels);
      // Marks the frames as consumed; otherwise vorbis_synthesis_pcmout would offer them again.
      vorbis_synthesis_read(&dsp_, static_cast<int>(n));
      *got += n;
      position_ += n;
      continue;
    }
    if (FMOD_RESULT r = readPacket(); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

// Walks packets by their block sizes from the file position (whose packet ends
// at position_) and stops at the packet after which the target may lie; the
// file is left at that packet, whose end position is reported.
FMOD_RESULT FsbVorbisDecoder::skimTo(uint32_t target, uint32_t* packetEnd) {
  uint64_t current = position_;
  int previous = 0;
  for (;;) {
    const uint64_t start = filePosition_;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (FMOD_RESULT r = readPacketBytes(&bytes, &size, 4); r != FMOD_OK) return r;
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(bytes);
    op.bytes = static_cast<long>(std::min<uint32_t>(size, 4));
    const long block = vorbis_packet_blocksize(const_cast<vorbis_info*>(info_), &op);
    if (block <= 0) continue;  // packets that cannot be sized are passed over
    const int b = static_cast<int>(block);
    // Two neighbouring blocks yield a quarter of their summed sizes: 256 then 2048 gives 576
    // frames. The first packet yields none, so it ends where the walk began.
    const uint64_t end = previous != 0 ? current + static_cast<uint64_t>((previous + b) / 4) : current;
    // The next packet adds at most (b + longBlock_) / 4 frames, so stopping here keeps end from
    // passing the target. With blocks of 2048 from 0 and target 3000, packets end at 0, 1024 and
    // 2048; the third stops the walk, as 2048 + 1024 reaches 3000.
    if (end + static_cast<uint64_t>((b + longBlock_) / 4) >= target) {
      // readPacketBytes has already moved on; going back lets seek decode this packet first.
      filePosition_ = start;
      *packetEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
      return FMOD_OK;
    }
    current = end;
    previous = b;
  }
}

FMOD_RESULT FsbVorbisDecoder::seek(uint32_t target) {
  if (!bound_) return FMOD_ERR_INTERNAL;
  target = std::min(target, sample_.lengthpcm);
  vorbis_synthesis_restart(&dsp_);
  position_ = 0;
  filePosition_ = 0;
  const uint32_t frequency = static_cast<uint32_t>(sample_.frequency);
  if (target > frequency && !sample_.seekTable.empty()) {
    // At 48000 Hz, target 120000 picks entry 120000 / 48000 - 1 = 1. The test above keeps the
    // quotient at 1 or more, so the subtraction cannot wrap; targets beyond the table use its last
    // entry.
    const size_t entry = std::min<size_t>(target / frequency - 1, sample_.seekTable.size() - 1);
    const UInt32Pair& e = sample_.seekTable[entry];
    if (e.first > target || e.second >= sample_.dataBytes) return FMOD_ERR_FILE_BAD;
    position_ = e.first;
    filePosition_ = e.second;
  }
  uint32_t end = 0;
  if (FMOD_RESULT r = skimTo(target, &end); r != FMOD_OK) return r;
  // After a restart libvorbis gives nothing for the first packet; the
  // position is that packet's end.
  if (FMOD_RESULT r = readPacket(); r != FMOD_OK) return r;
  position_ = end;
  while (position_ < target) {
    float** pcm = nullptr;
    const int available = vorbis_synthesis_pcmout(&dsp_, &pcm);
    if (available > 0) {
      // Drops frames up to the target without copying them: from 2048 to 3000 that is 952.
      const uint32_t n = std::min(static_cast<uint32_t>(available), target - position_);
      vorbis_synthesis_read(&dsp_, static_cast<int>(n));
      position_ += n;
      continue;
    }
    if (FMOD_RESULT r = readPacket(); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

}  // namespace Vesk::SoundBank
