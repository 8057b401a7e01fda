// Writes models back into the bank framing, the mirror of RiffReader: chunks
// with patched sizes and pad bytes, u16-prefixed records, packed counts and
// the field kinds. It writes format version 142 (compatible 140) and serves to
// build in-memory images of models for comparison.
#pragma once

#include "soundbank/riff_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vesk::SoundBank {

// Where the writer's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual FMOD_RESULT write(const void* data, uint32_t size) = 0;
  virtual uint64_t tell() const = 0;
  virtual FMOD_RESULT seek(uint64_t position) = 0;
};

// A sink that grows a byte vector; writing after a seek overwrites.
class MemorySink final : public ByteSink {
 public:
  FMOD_RESULT write(const void* data, uint32_t size) override;
  uint64_t tell() const override { return position_; }
  FMOD_RESULT seek(uint64_t position) override;
  // Borrowed; valid until the next write. May run past tell() after clear().
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Zero-fills the bytes written so far and goes back to the start, keeping
  // the storage for the next image.
  void clear();

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

constexpr uint32_t kWriterVersion = 142;
constexpr uint32_t kWriterCompatibleVersion = 140;

class RiffWriter {
 public:
  // Borrows sink for the writer's lifetime.
  explicit RiffWriter(ByteSink& sink) : sink_(sink) {}

  uint32_t version() const { return version_; }

  // For containers pass kind List or Riff and their form; the chunk's id then
  // becomes the form.
  FMOD_RESULT beginChunk(RiffChunk& chunk, ChunkKind kind, uint32_t id, uint32_t form = 0);
  FMOD_RESULT endChunk(const RiffChunk& chunk);
  FMOD_RESULT beginRecord(uint32_t length);
  FMOD_RESULT endRecord(uint32_t* length = nullptr);
  FMOD_RESULT writeCountChunk(uint32_t count);
  // Begins "RIFF" of the form and writes "FMT "; the RIFF stays open.
  FMOD_RESULT beginRiff(RiffChunk& chunk, uint32_t form);

  FMOD_RESULT writeBytes(const void* data, uint32_t size);
  FMOD_RESULT writeUInt8(uint8_t value) { return writeBytes(&value, 1); }
  FMOD_RESULT writeUInt16(uint16_t value);
  FMOD_RESULT writeUInt32(uint32_t value);
  FMOD_RESULT writeFloat(float value);
  FMOD_RESULT writeGuid(const Guid& guid);
  FMOD_RESULT writeCount(uint32_t value);
  FMOD_RESULT writeEmptyArray() { return writeUInt16(0); }
  FMOD_RESULT writeUInt32Since(uint32_t value, uint32_t version);
  FMOD_RESULT writeBoolSince(uint8_t value, uint32_t version);
  FMOD_RESULT writeInvertedBool(uint32_t value) { return writeUInt8(value == 0 ? 1 : 0); }
  FMOD_RESULT writeLegacyEnum(uint32_t value) { return writeUInt32(value); }
  FMOD_RESULT writeString(const std::string& value);

  // Record arrays: packed count (n << 1) | shared, then each element framed as
  // a record; writeElement(index) writes one element's fields.
  template <typename WriteElement>
  FMOD_RESULT writeRecordArray(uint32_t n, bool shared, WriteElement writeElement);
  FMOD_RESULT writeGuidArray(const std::vector<Guid>& values);
  FMOD_RESULT writeUInt32Array(const std::vector<uint32_t>& values);
  FMOD_RESULT writeUInt32PairArray(const std::vector<UInt32Pair>& values);

 private:
  ByteSink& sink_;
  std::vector<RiffChunk> stack_;
  bool recordOpen_ = false;
  bool recordPrefixed_ = false;
  uint64_t recordStart_ = 0;
  uint32_t recordLength_ = 0;
  uint32_t version_ = kWriterVersion;
  uint32_t compatibleVersion_ = kWriterCompatibleVersion;
};

template <typename WriteElement>
FMOD_RESULT RiffWriter::writeRecordArray(uint32_t n, bool shared, WriteElement writeElement) {
  if (n > 0x3FFFFFFFu) return FMOD_ERR_INVALID_PARAM;
  if (FMOD_RESULT r = writeCount((n << 1) | (shared ? 1u : 0u)); r != FMOD_OK) return r;
  uint32_t first = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (FMOD_RESULT r = beginRecord(shared && i > 0 ? first : 0); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeElement(i); r != FMOD_OK) return r;
    uint32_t length = 0;
    if (FMOD_RESULT r = endRecord(&length); r != FMOD_OK) return r;
    if (i == 0) first = length;
  }
  return FMOD_OK;
}

}  // namespace Vesk::SoundBank
