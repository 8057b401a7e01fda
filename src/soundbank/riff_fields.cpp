// The field kinds of the bank format, read from the open plain chunk.
#include "soundbank/riff_reader.h"

namespace Vesk::SoundBank {

namespace {

// Reads n fixed-size raw elements after a packed count, checking the bytes
// before anything is allocated.
template <typename T, typename ReadOne>
FMOD_RESULT readRawArray(RiffReader& reader, std::vector<T>& out, uint32_t elementBytes, ReadOne readOne) {
  uint32_t n = 0;
  if (FMOD_RESULT r = reader.readCount(n); r != FMOD_OK) return r;
  // Memory and file sizes are checked apart, since sizeof(T) need not equal elementBytes. Both
  // products are taken in 64 bits, as n can have 31 bits and the result could pass 32.
  if (uint64_t{n} * sizeof(T) > kMaxArrayBytes) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = reader.file().checkAvailable(uint64_t{n} * elementBytes); r != FMOD_OK) return r;
  if (FMOD_RESULT r = resizeModelArray(out, n); r != FMOD_OK) return r;
  for (uint32_t i = 0; i < n; ++i) {
    if (FMOD_RESULT r = readOne(out[i]); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

}  // namespace

FMOD_RESULT RiffReader::readBool(uint8_t& out) {
  uint8_t byte = 0;
  if (FMOD_RESULT r = readUInt8(byte); r != FMOD_OK) return r;
  out = byte != 0 ? 1 : 0;
  return FMOD_OK;
}

FMOD_RESULT RiffReader::readInvertedFlag(uint32_t& out) {
  uint8_t byte = 0;
  if (FMOD_RESULT r = readUInt8(byte); r != FMOD_OK) return r;
  out = byte == 0 ? 1 : 0;
  return FMOD_OK;
}

// For a bank older than version nothing is consumed and out keeps the caller's value, so the
// caller must set the default first.
FMOD_RESULT RiffReader::readUInt32Since(uint32_t& out, uint32_t version) {
  return version_ >= version ? readUInt32(out) : FMOD_OK;
}

FMOD_RESULT RiffReader::readBoolSince(uint8_t& out, uint32_t version) {
  return version_ >= version ? readBool(out) : FMOD_OK;
}

FMOD_RESULT RiffReader::readKindSince(uint32_t& out, uint32_t version) {
  if (FMOD_RESULT r = readUInt32Since(out, version); r != FMOD_OK) return r;
  // The range check also covers a value left by the caller: for older banks out must already hold
  // 0, 1 or 2.
  return out >= 3 ? FMOD_ERR_FILE_BAD : FMOD_OK;
}

FMOD_RESULT RiffReader::readLegacyEnum(uint32_t& out) {
  uint32_t value = 0;
  if (FMOD_RESULT r = readUInt32(value); r != FMOD_OK) return r;
  if (version_ >= 59) {
    out = value;
    return FMOD_OK;
  }
  // Before version 59 the file holds an index into this table: stored 0, 1 and 2 become 2, 3 and
  // 0. From 59 on the value is taken as it is, without a range check.
  static constexpr uint32_t kLegacy[3] = {2, 3, 0};
  if (value > 2) return FMOD_ERR_FILE_BAD;
  out = kLegacy[value];
  return FMOD_OK;
}

FMOD_RESULT RiffReader::readString(std::string& out) {
  if (FMOD_RESULT r = checkPlain(); r != FMOD_OK) return r;
  return file_.readString(out);
}

// Each guid sits in a record of its own, so a record longer than 16 bytes has its extra bytes
// skipped by endRecord.
FMOD_RESULT RiffReader::readGuidArray(std::vector<Guid>& out) {
  return readRecordArray([&](uint32_t n) { return resizeModelArray(out, n); },
                         [&](uint32_t i) { return readGuid(out[i]); });
}

FMOD_RESULT RiffReader::readUInt32Array(std::vector<uint32_t>& out) {
  return readRecordArray([&](uint32_t n) { return resizeModelArray(out, n); },
                         [&](uint32_t i) { return readUInt32(out[i]); });
}

FMOD_RESULT RiffReader::readUInt32PairArray(std::vector<UInt32Pair>& out) {
  return readRecordArray([&](uint32_t n) { return resizeModelArray(out, n); },
                         [&](uint32_t i) {
                           if (FMOD_RESULT r = readUInt32(out[i].first); r != FMOD_OK) return r;
                           return readUInt32(out[i].second);
                         });
}

// The elements follow the count back to back, without the record framing of readUInt32Array, so
// the two cannot stand in for each other.
FMOD_RESULT RiffReader::readRawUInt32Array(std::vector<uint32_t>& out) {
  return readRawArray(*this, out, 4, [&](uint32_t& v) { return readUInt32(v); });
}

FMOD_RESULT RiffReader::readRawUInt64Array(std::vector<uint64_t>& out) {
  return readRawArray(*this, out, 8, [&](uint64_t& v) {
    uint32_t low = 0, high = 0;
    if (FMOD_RESULT r = readUInt32(low); r != FMOD_OK) return r;
    if (FMOD_RESULT r = readUInt32(high); r != FMOD_OK) return r;
    // The low word comes first: stored words 1 and 2 give 0x0000000200000001.
    v = (uint64_t{high} << 32) | low;
    return FMOD_OK;
  });
}

FMOD_RESULT RiffReader::readUInt24Array(std::vector<UInt24>& out) {
  // The three bytes are kept in file order and not joined into a number here.
  return readRawArray(*this, out, 3, [&](UInt24& v) { return readBytes(v.bytes, 3); });
}

FMOD_RESULT RiffReader::readByteBlock(std::vector<uint8_t>& out) {
  uint32_t n = 0;
  if (FMOD_RESULT r = readCount(n); r != FMOD_OK) return r;
  if (n > kMaxArrayBytes) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = file_.checkAvailable(n); r != FMOD_OK) return r;
  if (FMOD_RESULT r = resizeModelArray(out, n); r != FMOD_OK) return r;
  // An empty vector may have a null data pointer, so a count of 0 returns without a read.
  return n == 0 ? FMOD_OK : readBytes(out.data(), n);
}

}  // namespace Vesk::SoundBank
