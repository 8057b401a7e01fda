/*
 * Serialises values and nested chunks into a seekable sink, low byte first, and goes back to fill
 * in lengths that are known only once the content is written. The value writers all end in
 * writeBytes, which hands the bytes to the sink. Opening a chunk, or a record of unknown length,
 * leaves a zero placeholder; the matching end call seeks back, patches it and returns to the end.
 * Chunks must close innermost first, and at most one record is open at a time, with no chunk
 * starting or ending inside it. A failed call does not take back bytes already written.
 */
#include "soundbank/riff_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Vesk::SoundBank {

FMOD_RESULT MemorySink::write(const void* data, uint32_t size) {
  if (size == 0) return FMOD_OK;
  // A write may start inside the existing bytes, as when a length is patched, so the vector grows
  // only if the end passes its size. With 20 bytes stored, 4 bytes written at position 4 end at 8
  // and overwrite in place.
  const uint64_t end = position_ + size;
  if (end > kMaxArrayBytes) return FMOD_ERR_MEMORY;
  try {
    if (end > bytes_.size()) bytes_.resize(end);
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  std::memcpy(bytes_.data() + position_, data, size);
  position_ = end;
  return FMOD_OK;
}

void MemorySink::clear() {
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
  position_ = 0;
}

FMOD_RESULT MemorySink::seek(uint64_t position) {
  // A position equal to the size is valid: it is where appending resumes after a patch.
  if (position > bytes_.size()) return FMOD_ERR_INVALID_PARAM;
  position_ = position;
  return FMOD_OK;
}

FMOD_RESULT RiffWriter::writeBytes(const void* data, uint32_t size) { return sink_.write(data, size); }

FMOD_RESULT RiffWriter::writeUInt16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return writeBytes(b, 2);
}

FMOD_RESULT RiffWriter::writeUInt32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return writeBytes(b, 4);
}

FMOD_RESULT RiffWriter::writeFloat(float value) {
  uint32_t bits = 0;
  // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, stored as 00
  // 00 80 3F.
  std::memcpy(&bits, &value, 4);
  return writeUInt32(bits);
}

FMOD_RESULT RiffWriter::writeGuid(const Guid& guid) {
  if (FMOD_RESULT r = writeUInt32(guid.data1); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt16(guid.data2); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt16(guid.data3); r != FMOD_OK) return r;
  return writeBytes(guid.data4, 8);
}

// Packs up to 31 bits into one or two 16-bit words. Values up to 0x7FFF take one word; larger ones
// put their low 15 bits first, with the top bit set to announce a second word holding the rest.
// For example 0x12345 gives 0xA345 (0x2345 with the flag) and then 0x0002.
FMOD_RESULT RiffWriter::writeCount(uint32_t value) {
  if (value > 0x7FFFFFFFu) return FMOD_ERR_INVALID_PARAM;
  if (value <= 0x7FFFu) return writeUInt16(static_cast<uint16_t>(value));
  if (FMOD_RESULT r = writeUInt16(static_cast<uint16_t>((value & 0x7FFFu) | 0x8000u)); r != FMOD_OK) return r;
  return writeUInt16(static_cast<uint16_t>(value >> 15));
}

FMOD_RESULT RiffWriter::writeUInt32Since(uint32_t value, uint32_t version) {
  // A field newer than the version being written is left out entirely, without a placeholder, and
  // that counts as success.
  return version_ >= version ? writeUInt32(value) : FMOD_OK;
}

FMOD_RESULT RiffWriter::writeBoolSince(uint8_t value, uint32_t version) {
  return version_ >= version ? writeUInt8(value != 0 ? 1 : 0) : FMOD_OK;
}

FMOD_RESULT RiffWriter::writeString(const std::string& value) {
  // The model length counts the NUL; an empty model string has none.
  const uint64_t length = value.size();
  // Tested on the 64-bit length, so the casts to uint32_t below cannot lose bits.
  if (length > 0x7FFFFFFFu) return FMOD_ERR_INVALID_PARAM;
  if (FMOD_RESULT r = writeCount(static_cast<uint32_t>(length)); r != FMOD_OK) return r;
  return length == 0 ? FMOD_OK : writeBytes(value.data(), static_cast<uint32_t>(length));
}

FMOD_RESULT RiffWriter::beginChunk(RiffChunk& chunk, ChunkKind kind, uint32_t id, uint32_t form) {
  // A plain chunk holds only data, so no chunk may be opened inside it.
  if (!stack_.empty() && stack_.back().kind == ChunkKind::Plain) return FMOD_ERR_INTERNAL;
  if (recordOpen_) return FMOD_ERR_INTERNAL;
  if (kind == ChunkKind::List) id = fourCC("LIST");
  if (kind == ChunkKind::Riff) id = fourCC("RIFF");
  if (FMOD_RESULT r = writeUInt32(id); r != FMOD_OK) return r;
  // Placeholder for the size, which endChunk patches at dataStart - 4.
  if (FMOD_RESULT r = writeUInt32(0); r != FMOD_OK) return r;
  RiffChunk opened;
  opened.kind = kind;
  opened.id = id;
  // Taken before the form is written, so a container's size includes the 4 bytes of its form.
  opened.dataStart = static_cast<uint32_t>(sink_.tell());
  opened.depth = static_cast<uint32_t>(stack_.size());
  if (kind != ChunkKind::Plain) {
    if (FMOD_RESULT r = writeUInt32(form); r != FMOD_OK) return r;
    opened.id = form;
  }
  stack_.push_back(opened);
  chunk = opened;
  return FMOD_OK;
}

FMOD_RESULT RiffWriter::endChunk(const RiffChunk& chunk) {
  if (stack_.empty() || recordOpen_) return FMOD_ERR_INTERNAL;
  const RiffChunk head = stack_.back();
  // Depth and start together identify the innermost chunk; closing an outer one first is refused
  // before anything is patched.
  if (chunk.depth != head.depth || chunk.dataStart != head.dataStart) return FMOD_ERR_INTERNAL;
  const uint64_t end = sink_.tell();
  const uint64_t size = end - head.dataStart;
  if (size > std::numeric_limits<uint32_t>::max()) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = sink_.seek(head.dataStart - 4); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt32(static_cast<uint32_t>(size)); r != FMOD_OK) return r;
  if (FMOD_RESULT r = sink_.seek(end); r != FMOD_OK) return r;
  // Chunks are padded to an even length. The pad byte is not in the chunk's own size but does
  // count in its parent's: 5 data bytes store size 5 and occupy 6.
  if (size & 1u) {
    if (FMOD_RESULT r = writeUInt8(0); r != FMOD_OK) return r;
  }
  stack_.pop_back();
  return FMOD_OK;
}

// A length of 0 asks for a 16-bit length prefix, filled in by endRecord. Any other length writes
// no prefix and is a promise that endRecord checks.
FMOD_RESULT RiffWriter::beginRecord(uint32_t length) {
  if (length > 0xFFFFu || recordOpen_) return FMOD_ERR_INTERNAL;
  recordPrefixed_ = length == 0;
  if (recordPrefixed_) {
    if (FMOD_RESULT r = writeUInt16(0); r != FMOD_OK) return r;
  }
  recordOpen_ = true;
  recordStart_ = sink_.tell();
  recordLength_ = length;
  return FMOD_OK;
}

FMOD_RESULT RiffWriter::endRecord(uint32_t* length) {
  if (!recordOpen_) return FMOD_ERR_INTERNAL;
  // Cleared before the checks, so the record is closed even when this call fails.
  recordOpen_ = false;
  const uint64_t end = sink_.tell();
  const uint64_t written = end - recordStart_;
  if (written > 0xFFFFu) return FMOD_ERR_INTERNAL;
  if (recordPrefixed_) {
    if (FMOD_RESULT r = sink_.seek(recordStart_ - 2); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeUInt16(static_cast<uint16_t>(written)); r != FMOD_OK) return r;
    if (FMOD_RESULT r = sink_.seek(end); r != FMOD_OK) return r;
  } else if (written != recordLength_) {
    return FMOD_ERR_INTERNAL;
  }
  if (length) *length = static_cast<uint32_t>(written);
  return FMOD_OK;
}

FMOD_RESULT RiffWriter::writeCountChunk(uint32_t count) {
  RiffChunk chunk;
  if (FMOD_RESULT r = beginChunk(chunk, ChunkKind::Plain, fourCC("LCNT")); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt32(count); r != FMOD_OK) return r;
  return endChunk(chunk);
}

FMOD_RESULT RiffWriter::beginRiff(RiffChunk& chunk, uint32_t form) {
  if (FMOD_RESULT r = beginChunk(chunk, ChunkKind::Riff, 0, form); r != FMOD_OK) return r;
  // The version fields are set before any content follows, because writeUInt32Since and
  // writeBoolSince decide by version_.
  version_ = kWriterVersion;
  compatibleVersion_ = kWriterCompatibleVersion;
  RiffChunk fmt;
  if (FMOD_RESULT r = beginChunk(fmt, ChunkKind::Plain, fourCC("FMT ")); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt32(version_); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writeUInt32(compatibleVersion_); r != FMOD_OK) return r;
  return endChunk(fmt);
}

// The elements have equal size, so one length prefix serves them all. Two GUIDs give the count
// word 5 (2 << 1 | 1), the prefix 16 and 32 bytes of data, 36 bytes in total.
FMOD_RESULT RiffWriter::writeGuidArray(const std::vector<Guid>& values) {
  return writeRecordArray(static_cast<uint32_t>(values.size()), true,
                          [&](uint32_t i) { return writeGuid(values[i]); });
}

FMOD_RESULT RiffWriter::writeUInt32Array(const std::vector<uint32_t>& values) {
  return writeRecordArray(static_cast<uint32_t>(values.size()), true,
                          [&](uint32_t i) { return writeUInt32(values[i]); });
}

// Both numbers of a pair form one record, so the shared length is 8.
FMOD_RESULT RiffWriter::writeUInt32PairArray(const std::vector<UInt32Pair>& values) {
  return writeRecordArray(static_cast<uint32_t>(values.size()), true, [&](uint32_t i) {
    if (FMOD_RESULT r = writeUInt32(values[i].first); r != FMOD_OK) return r;
    return writeUInt32(values[i].second);
  });
}

}  // namespace Vesk::SoundBank
