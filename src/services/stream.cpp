/*
 * Walks a cursor over borrowed bytes. The integer readers build their values from readUInt8(),
 * which holds the bounds check, the warning and the zero fill; readString() checks the bounds
 * itself and stops silently at the end. Each cursor move past the data goes through advanced().
 */
#include "services/stream.h"

#include <algorithm>
#include <limits>

#include "core/log.h"
#include "services/file_system.h"

namespace Vesk {

namespace {

// The cursor saturates instead of wrapping, so no skip or run of failed reads
// can bring it back into the data.
uint32_t advanced(uint32_t position, int64_t by) {
  // The sum is taken in 64 bits, so 0xFFFFFFFF + 1 stays at 0xFFFFFFFF instead of becoming 0.
  return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{position} + by, 0,
                                                   std::numeric_limits<uint32_t>::max()));
}

}  // namespace

// Null data forces the size to 0, so no read ever dereferences it.
Stream::Stream(const t_FileEntry& entry)
    : data(entry.data), size(entry.data != nullptr ? entry.size : 0) {}

uint8_t Stream::readUInt8() {
  if (position >= size) {
    log(LOG_WARNING, "Tried to read past the end of file\n");
    position = advanced(position, 1);
    return 0;
  }
  return data[position++];
}

uint8_t Stream::readInt8() { return readUInt8(); }

uint16_t Stream::readUInt16() {
  // Separate statements fix the order of the two reads; operands of one expression could be
  // evaluated in either order.
  const uint32_t b0 = readUInt8();
  const uint32_t b1 = readUInt8();
  // Assembled first byte high, then swapped into little-endian order.
  uint32_t value = (b0 << 8) | b1;
  // Bytes 34 12 make 0x3412, swapped to 0x1234.
  if (DriverFileSystem::isLittleEndian()) value = DriverFileSystem::swap16(value);
  return static_cast<uint16_t>(value);
}

uint32_t Stream::readUInt32() {
  const uint32_t b0 = readUInt8();
  const uint32_t b1 = readUInt8();
  const uint32_t b2 = readUInt8();
  const uint32_t b3 = readUInt8();
  uint32_t value = (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
  if (DriverFileSystem::isLittleEndian()) value = DriverFileSystem::swap32(value);
  return value;
}

int32_t Stream::readInt32() { return static_cast<int32_t>(readUInt32()); }

std::string Stream::readString(int fieldLength, bool unpadded) {
  const uint32_t fieldStart = position;
  std::string text;
  while (position < size) {
    const char c = static_cast<char>(data[position++]);
    if (c == '\0') {
      // A field of 8 at position 10 holding "ab" leaves the cursor at 18, not at 13.
      if (!unpadded) position = advanced(fieldStart, fieldLength);
      return text;
    }
    text += c;
  }
  return text;
}

void Stream::skip(uint32_t count) { position = advanced(position, count); }

}  // namespace Vesk
