// Reads a bank file as a tree of RIFF chunks. The reader keeps the stack of
// open chunks and at most one open record, and never reads past the innermost
// of them: every primitive read checks the read limit first. All integers are
// little-endian. Every operation returns a kit result; the first non-zero
// result abandons the read.
#pragma once

#include "platform/audiokit/file.h"
#include "soundbank/guid.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Vesk::SoundBank {

struct UInt32Pair {
  uint32_t first = 0;
  uint32_t second = 0;
  friend bool operator==(const UInt32Pair&, const UInt32Pair&) = default;
};

enum class ChunkKind : uint32_t { Plain = 0, List = 1, Riff = 2 };

// One open chunk. Callers keep a copy to close it; the reader keeps its own stack.
struct RiffChunk {
  uint32_t id = 0;         // the chunk id, or the form type of a LIST or RIFF
  uint32_t size = 0;       // size from the header (counts the form type of a container)
  uint32_t dataStart = 0;  // offset just after the size field
  ChunkKind kind = ChunkKind::Plain;
  uint32_t depth = 0;      // position on the reader's stack
  uint64_t limit = 0;      // where reads inside it stop: its end, never past its parent's

  uint64_t end() const { return uint64_t{dataStart} + size; }
  uint64_t paddedEnd() const { return end() + (size & 1u); }
};

// The bounded view of an open kit file: reads never pass the limit (0 = none).
class RiffFile {
 public:
  explicit RiffFile(FMOD::File& file);

  FMOD_RESULT read(void* out, uint32_t size);
  FMOD_RESULT seek(uint64_t position);
  uint64_t tell() const { return position_; }
  FMOD_RESULT getSize(uint32_t* size) { return file_.getSize(size); }
  void setLimit(uint64_t limit) { limit_ = limit; }
  uint64_t limit() const { return limit_; }
  // Result of a read of size bytes that the limit or the file size would stop
  // (17 or 16), else 0; reads nothing. Used to check counts before allocating.
  FMOD_RESULT checkAvailable(uint64_t size);

  FMOD_RESULT readUInt8(uint8_t& out) { return read(&out, 1); }
  FMOD_RESULT readUInt16(uint16_t& out);
  FMOD_RESULT readUInt32(uint32_t& out);
  FMOD_RESULT readCount(uint32_t& out);
  FMOD_RESULT readGuid(Guid& out);
  FMOD_RESULT readUInt32Pair(uint32_t out[2]);
  // The "FMT " body: a missing or cut second word gives compatible = version.
  FMOD_RESULT readVersionWords(uint32_t& version, uint32_t& compatible);
  FMOD_RESULT readString(std::string& out);

 private:
  FMOD::File& file_;
  uint64_t position_ = 0;
  uint64_t limit_ = 0;
};

class RiffReader {
 public:
  // Borrows file for the reader's lifetime.
  explicit RiffReader(FMOD::File& file) : file_(file) {}

  // The bounded file view. Borrowed; lives as long as the reader.
  RiffFile& file() { return file_; }
  uint32_t version() const { return version_; }
  uint32_t compatibleVersion() const { return compatibleVersion_; }
  // The innermost open chunk, or null. Borrowed; valid until the next chunk call.
  const RiffChunk* head() const { return stack_.empty() ? nullptr : &stack_.back(); }

  FMOD_RESULT readChunkHeader(RiffChunk& chunk);
  FMOD_RESULT openRiff(uint32_t form);
  FMOD_RESULT findChunk(RiffChunk& chunk, ChunkKind kind, uint32_t id);
  FMOD_RESULT closeChunk(const RiffChunk& chunk);
  FMOD_RESULT beginRecord(uint32_t length);
  FMOD_RESULT endRecord(uint32_t* length = nullptr);
  FMOD_RESULT readCountChunk(uint32_t& count);
  FMOD_RESULT skipList(uint32_t form);
  FMOD_RESULT skipRecordArray();
  void reset();

  // Plain values of the open plain chunk (28 inside a LIST or RIFF).
  FMOD_RESULT readUInt8(uint8_t& out);
  FMOD_RESULT readUInt16(uint16_t& out);
  FMOD_RESULT readUInt32(uint32_t& out);
  FMOD_RESULT readInt32(int32_t& out);
  FMOD_RESULT readFloat(float& out);
  FMOD_RESULT readCount(uint32_t& out);
  FMOD_RESULT readGuid(Guid& out);
  FMOD_RESULT readBytes(void* out, uint32_t size);

  // Field kinds of chunk bodies (riff_fields.cpp).
  FMOD_RESULT readBool(uint8_t& out);           // 1 when the byte is nonzero
  FMOD_RESULT readInvertedFlag(uint32_t& out);  // 1 when the byte is 0
  FMOD_RESULT readUInt32Since(uint32_t& out, uint32_t version);
  FMOD_RESULT readBoolSince(uint8_t& out, uint32_t version);
  FMOD_RESULT readKindSince(uint32_t& out, uint32_t version);
  FMOD_RESULT readLegacyEnum(uint32_t& out);
  FMOD_RESULT readString(std::string& out);
  FMOD_RESULT readGuidArray(std::vector<Guid>& out);
  FMOD_RESULT readUInt32Array(std::vector<uint32_t>& out);
  FMOD_RESULT readUInt32PairArray(std::vector<UInt32Pair>& out);
  FMOD_RESULT readRawUInt32Array(std::vector<uint32_t>& out);
  FMOD_RESULT readRawUInt64Array(std::vector<uint64_t>& out);
  FMOD_RESULT readUInt24Array(std::vector<UInt24>& out);
  FMOD_RESULT readByteBlock(std::vector<uint8_t>& out);

  // Reads a record array: readElement(index) is called inside each record, with
  // the array already sized to n elements by the caller's resize(n).
  template <typename Resize, typename ReadElement>
  FMOD_RESULT readRecordArray(Resize resize, ReadElement readElement);

 private:
  FMOD_RESULT checkPlain() const;
  // The limit of the innermost open thing: the record, else the head chunk.
  void restoreChunkLimit();

  RiffFile file_;
  std::vector<RiffChunk> stack_;
  bool recordOpen_ = false;
  uint64_t recordStart_ = 0;
  uint32_t recordLength_ = 0;
  uint32_t version_ = 0;
  uint32_t compatibleVersion_ = 0;
};

// Largest byte size a model array may take.
constexpr uint64_t kMaxArrayBytes = 1073741822;

// Sizes a model array to exactly n elements, new ones zero-filled: 38 when the
// storage would pass kMaxArrayBytes or cannot be had.
template <typename T>
FMOD_RESULT resizeModelArray(std::vector<T>& array, uint64_t n) {
  if (n * sizeof(T) > kMaxArrayBytes) return FMOD_ERR_MEMORY;
  try {
    array.resize(n);
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

template <typename Resize, typename ReadElement>
FMOD_RESULT RiffReader::readRecordArray(Resize resize, ReadElement readElement) {
  uint32_t packed = 0;
  if (FMOD_RESULT r = readCount(packed); r != FMOD_OK) return r;
  const uint32_t n = packed >> 1;
  const bool shared = (packed & 1u) != 0;
  // Every record takes at least one byte, so a count beyond the bytes left is
  // refused before anything is allocated.
  if (FMOD_RESULT r = file_.checkAvailable(n); r != FMOD_OK) return r;
  if (FMOD_RESULT r = resize(n); r != FMOD_OK) return r;
  // Shared records take the first record's length, as the writer frames them;
  // a first record of length 0 leaves every later one with its own prefix.
  uint32_t first = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (FMOD_RESULT r = beginRecord(shared ? first : 0); r != FMOD_OK) return r;
    if (FMOD_RESULT r = readElement(i); r != FMOD_OK) return r;
    uint32_t length = 0;
    if (FMOD_RESULT r = endRecord(&length); r != FMOD_OK) return r;
    if (i == 0) first = length;
  }
  return FMOD_OK;
}

}  // namespace Vesk::SoundBank
