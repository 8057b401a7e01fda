/*
 * Walks the nested chunks of a RIFF bank file and decodes the basic values in them. RiffFile keeps
 * a position and one read limit; RiffReader sets that limit from its stack of open chunks or from
 * the open record. Reading starts with openRiff, then pairs findChunk with closeChunk around a
 * body, and beginRecord with endRecord inside a plain chunk. Closing seeks to the end the header
 * or record length gives, so whatever a caller left unread is skipped.
 */
#include "soundbank/riff_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vesk::SoundBank {

namespace {

constexpr uint32_t kRiff = fourCC("RIFF");
constexpr uint32_t kList = fourCC("LIST");
constexpr uint32_t kFmt = fourCC("FMT ");
constexpr uint32_t kLcnt = fourCC("LCNT");

// Positions are kept in 64 bits but the kit seeks with 32, so a larger one becomes the maximum
// instead of wrapping to a low offset.
uint32_t clampPosition(uint64_t position) {
  return static_cast<uint32_t>(std::min<uint64_t>(position, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

// Starts where the file already stands, or at 0 when its position cannot be had.
RiffFile::RiffFile(FMOD::File& file) : file_(file) {
  uint32_t position = 0;
  if (file_.tell(&position) == FMOD_OK) position_ = position;
}

FMOD_RESULT RiffFile::checkAvailable(uint64_t size) {
  if (limit_ != 0 && position_ + size > limit_) return FMOD_ERR_FILE_ENDOFDATA;
  uint32_t fileSize = 0;
  if (FMOD_RESULT r = file_.getSize(&fileSize); r != FMOD_OK) return r;
  if (position_ + size > fileSize) return FMOD_ERR_FILE_EOF;
  return FMOD_OK;
}

FMOD_RESULT RiffFile::read(void* out, uint32_t size) {
  // Nothing is consumed when the limit stops a read. The limit is tested before the file's end, so
  // the result tells the two cases apart, which readVersionWords needs.
  if (limit_ != 0 && position_ + size > limit_) return FMOD_ERR_FILE_ENDOFDATA;
  if (position_ > std::numeric_limits<uint32_t>::max()) return FMOD_ERR_FILE_EOF;
  // Seeking before every read makes the position kept here decide, even if the borrowed file was
  // moved elsewhere.
  if (FMOD_RESULT r = file_.seek(static_cast<uint32_t>(position_)); r != FMOD_OK) return r;
  uint32_t got = 0;
  const FMOD_RESULT r = file_.read(out, size, &got);
  // Advances by the bytes that arrived, even when the read failed or fell short.
  position_ += got;
  if (r != FMOD_OK) return r;
  return got == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT RiffFile::seek(uint64_t position) {
  // The full position is kept and only the kit gets the clamped one, so comparisons with chunk
  // ends see the real value.
  position_ = position;
  return file_.seek(clampPosition(position));
}

FMOD_RESULT RiffFile::readUInt16(uint16_t& out) {
  uint8_t b[2];
  if (FMOD_RESULT r = read(b, 2); r != FMOD_OK) return r;
  out = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return FMOD_OK;
}

FMOD_RESULT RiffFile::readUInt32(uint32_t& out) {
  uint8_t b[4];
  if (FMOD_RESULT r = read(b, 4); r != FMOD_OK) return r;
  // The top byte is made unsigned first, as 0x80 or more shifted by 24 would not fit a signed int.
  out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return FMOD_OK;
}

FMOD_RESULT RiffFile::readCount(uint32_t& out) {
  uint16_t low = 0;
  if (FMOD_RESULT r = readUInt16(low); r != FMOD_OK) return r;
  if ((low & 0x8000u) == 0) {
    out = low;
    return FMOD_OK;
  }
  uint16_t high = 0;
  if (FMOD_RESULT r = readUInt16(high); r != FMOD_OK) return r;
  // Bit 15 of the first word says that a second word holds the higher bits. Words 0x8005 and
  // 0x0002 give (2 << 15) | 5 = 65541, while 0x0005 alone gives 5. The largest count is
  // 0x7FFFFFFF.
  out = (static_cast<uint32_t>(high) << 15) | (low & 0x7FFFu);
  return FMOD_OK;
}

FMOD_RESULT RiffFile::readGuid(Guid& out) {
  uint8_t b[16];
  if (FMOD_RESULT r = read(b, 16); r != FMOD_OK) return r;
  // The first three fields are little-endian numbers; the last eight bytes are copied in file
  // order.
  out.data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  out.data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
  out.data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
  std::memcpy(out.data4, b + 8, 8);
  return FMOD_OK;
}

FMOD_RESULT RiffFile::readUInt32Pair(uint32_t out[2]) {
  if (FMOD_RESULT r = readUInt32(out[0]); r != FMOD_OK) return r;
  return readUInt32(out[1]);
}

FMOD_RESULT RiffFile::readVersionWords(uint32_t& version, uint32_t& compatible) {
  if (FMOD_RESULT r = readUInt32(version); r != FMOD_OK) return r;
  const FMOD_RESULT r = readUInt32(compatible);
  // Only a stop at the limit counts as an absent word; running off the file is still an error. The
  // limit must therefore be the chunk's end when this is called.
  if (r == FMOD_ERR_FILE_ENDOFDATA) {
    compatible = version;
    return FMOD_OK;
  }
  return r;
}

FMOD_RESULT RiffFile::readString(std::string& out) {
  uint32_t n = 0;
  if (FMOD_RESULT r = readCount(n); r != FMOD_OK) return r;
  if (uint64_t{n} + 1 > kMaxArrayBytes + 1) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = checkAvailable(n); r != FMOD_OK) return r;
  try {
    out.assign(n, '\0');
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return n == 0 ? FMOD_OK : read(out.data(), n);
}

// An empty stack passes too, so values can be read while no chunk is open.
FMOD_RESULT RiffReader::checkPlain() const {
  if (!stack_.empty() && stack_.back().kind != ChunkKind::Plain) return FMOD_ERR_INTERNAL;
  return FMOD_OK;
}

// Goes by the stack alone; with no chunk open the limit becomes 0, meaning none.
void RiffReader::restoreChunkLimit() { file_.setLimit(stack_.empty() ? 0 : stack_.back().limit); }

FMOD_RESULT RiffReader::readChunkHeader(RiffChunk& chunk) {
  uint32_t id = 0, size = 0;
  if (FMOD_RESULT r = file_.readUInt32(id); r != FMOD_OK) return r;
  if (FMOD_RESULT r = file_.readUInt32(size); r != FMOD_OK) return r;
  chunk.size = size;
  // Taken before the form type is read, because the size of a LIST or RIFF counts those four
  // bytes.
  chunk.dataStart = clampPosition(file_.tell());
  chunk.id = id;
  chunk.kind = ChunkKind::Plain;
  if (id == kList || id == kRiff) {
    chunk.kind = id == kList ? ChunkKind::List : ChunkKind::Riff;
    if (FMOD_RESULT r = file_.readUInt32(chunk.id); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

FMOD_RESULT RiffReader::openRiff(uint32_t form) {
  if (!stack_.empty()) return FMOD_ERR_INTERNAL;
  RiffChunk top;
  if (FMOD_RESULT r = readChunkHeader(top); r != FMOD_OK) return r;
  if (top.kind != ChunkKind::Riff || top.id != form) return FMOD_ERR_FORMAT;
  uint32_t fileSize = 0;
  if (FMOD_RESULT r = file_.getSize(&fileSize); r != FMOD_OK) return r;
  // The whole chunk, with its pad byte, must lie within the file, so a cut bank is refused before
  // its contents are read.
  if (top.paddedEnd() > fileSize) return FMOD_ERR_FILE_BAD;
  top.depth = 0;
  top.limit = top.end();
  stack_.push_back(top);
  restoreChunkLimit();
  RiffChunk fmt;
  // Chunks ahead of this one are passed over and not returned to. The version has to be known
  // before any of the readers that depend on it run.
  if (FMOD_RESULT r = findChunk(fmt, ChunkKind::Plain, kFmt); r != FMOD_OK) return r;
  if (FMOD_RESULT r = file_.readVersionWords(version_, compatibleVersion_); r != FMOD_OK) return r;
  return closeChunk(fmt);
}

// Searches forward from the current position among the children of the head container, so children
// must be asked for in file order. When none is found the stack is unchanged and the container can
// still be closed.
FMOD_RESULT RiffReader::findChunk(RiffChunk& chunk, ChunkKind kind, uint32_t id) {
  if (stack_.empty() || stack_.back().kind == ChunkKind::Plain) return FMOD_ERR_INTERNAL;
  if (recordOpen_) return FMOD_ERR_INTERNAL;
  const uint64_t headEnd = stack_.back().limit;
  for (;;) {
    if (file_.tell() >= headEnd) return FMOD_ERR_FILE_NOTFOUND;
    RiffChunk found;
    if (FMOD_RESULT r = readChunkHeader(found); r != FMOD_OK) return r;
    if (found.id == id) {
      // The right id with the wrong kind ends the search as a bad file instead of being passed
      // over.
      if (found.kind != kind) return FMOD_ERR_FILE_BAD;
      found.depth = static_cast<uint32_t>(stack_.size());
      // A child that claims to reach past its parent is still read only inside it.
      found.limit = std::min(found.end(), headEnd);
      stack_.push_back(found);
      file_.setLimit(found.limit);
      chunk = found;
      return FMOD_OK;
    }
    // An odd size is followed by a pad byte: data at 100 with size 5 puts the next header at 106.
    // Each pass gets past at least the 8 header bytes, so an empty chunk cannot stall the loop.
    if (FMOD_RESULT r = file_.seek(found.paddedEnd()); r != FMOD_OK) return r;
  }
}

FMOD_RESULT RiffReader::closeChunk(const RiffChunk& chunk) {
  if (stack_.empty() || recordOpen_) return FMOD_ERR_INTERNAL;
  const RiffChunk& head = stack_.back();
  // The caller's copy must match the head in depth, offset and id, which catches chunks closed out
  // of order.
  if (chunk.depth != stack_.size() - 1 || head.dataStart != chunk.dataStart || head.id != chunk.id) {
    return FMOD_ERR_INTERNAL;
  }
  // Taken before the pop, as head refers into the stack. It follows the header's size, not the
  // limit, so it may lie past the parent's end; the next search there then finds nothing.
  const uint64_t next = head.paddedEnd();
  stack_.pop_back();
  restoreChunkLimit();
  return file_.seek(next);
}

FMOD_RESULT RiffReader::beginRecord(uint32_t length) {
  // Length 0 asks for the record's own 16-bit prefix to be read; any other length is taken as
  // given, with no prefix in the file. Records do not nest.
  if (length > 0xFFFFu || recordOpen_) return FMOD_ERR_INTERNAL;
  if (length == 0) {
    uint16_t prefix = 0;
    if (FMOD_RESULT r = readUInt16(prefix); r != FMOD_OK) return r;
    length = prefix;
  }
  recordOpen_ = true;
  recordStart_ = file_.tell();
  recordLength_ = length;
  const uint64_t recordEnd = recordStart_ + length;
  const uint64_t chunkLimit = file_.limit();
  // The nearer end wins: a record at 100 of length 50 in a chunk ending at 120 can be read only up
  // to 120.
  file_.setLimit(chunkLimit != 0 ? std::min(recordEnd, chunkLimit) : recordEnd);
  return FMOD_OK;
}

FMOD_RESULT RiffReader::endRecord(uint32_t* length) {
  if (!recordOpen_) return FMOD_ERR_INTERNAL;
  recordOpen_ = false;
  restoreChunkLimit();
  if (length) *length = recordLength_;
  // Goes to the stated end however much was read, so trailing fields the caller does not know are
  // skipped.
  return file_.seek(recordStart_ + recordLength_);
}

FMOD_RESULT RiffReader::readCountChunk(uint32_t& count) {
  RiffChunk chunk;
  if (FMOD_RESULT r = findChunk(chunk, ChunkKind::Plain, kLcnt); r != FMOD_OK) return r;
  if (FMOD_RESULT r = readUInt32(count); r != FMOD_OK) return r;
  // A count of 0x80000000 or more is negative as a signed number and is refused.
  if (static_cast<int32_t>(count) < 0) return FMOD_ERR_FILE_BAD;
  return closeChunk(chunk);
}

FMOD_RESULT RiffReader::skipList(uint32_t form) {
  RiffChunk chunk;
  if (FMOD_RESULT r = findChunk(chunk, ChunkKind::List, form); r != FMOD_OK) return r;
  // Closing at once seeks past the body, so nothing inside it is checked.
  return closeChunk(chunk);
}

FMOD_RESULT RiffReader::skipRecordArray() {
  // Each record is still opened and closed, since records with their own prefixes can only be
  // passed one at a time. Nothing is stored.
  return readRecordArray([](uint32_t) { return FMOD_OK; }, [](uint32_t) { return FMOD_OK; });
}

// Makes openRiff possible again by emptying the stack. The file position and the version words
// stay as they are.
void RiffReader::reset() {
  stack_.clear();
  recordOpen_ = false;
  recordStart_ = 0;
  recordLength_ = 0;
  file_.setLimit(0);
}

FMOD_RESULT RiffReader::readUInt8(uint8_t& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readUInt8(out);
}

FMOD_RESULT RiffReader::readUInt16(uint16_t& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readUInt16(out);
}

FMOD_RESULT RiffReader::readUInt32(uint32_t& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readUInt32(out);
}

FMOD_RESULT RiffReader::readInt32(int32_t& out) {
  uint32_t v = 0;
  if (FMOD_RESULT r = readUInt32(v); r != FMOD_OK) return r;
  out = static_cast<int32_t>(v);
  return FMOD_OK;
}

FMOD_RESULT RiffReader::readFloat(float& out) {
  uint32_t v = 0;
  if (FMOD_RESULT r = readUInt32(v); r != FMOD_OK) return r;
  // Copies the bits instead of converting the number: 0x3F800000 gives 1.0.
  std::memcpy(&out, &v, 4);
  return FMOD_OK;
}

FMOD_RESULT RiffReader::readCount(uint32_t& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readCount(out);
}

FMOD_RESULT RiffReader::readGuid(Guid& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readGuid(out);
}

FMOD_RESULT RiffReader::readBytes(void* out, uint32_t size) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.read(out, size);
}

}  // namespace Vesk::SoundBank
