// A read cursor over a file the file-system driver has loaded: bytes,
// little-endian 16-bit and 32-bit integers, zero-terminated texts in
// fixed-width fields, skips. It never fails hard: every byte read past the end
// reads as 0 with a warning, and the cursor still advances.
#pragma once

#include <cstdint>
#include <string>

namespace Vesk {

struct t_FileEntry;

class Stream {
 public:
  // Borrows the entry's bytes: they must outlive the stream (the file cache
  // keeps them until the next scene switch).
  explicit Stream(const t_FileEntry& entry);
  virtual ~Stream() = default;

  uint8_t readUInt8();
  // The same byte as readUInt8 (0 to 255).
  uint8_t readInt8();
  uint16_t readUInt16();
  uint32_t readUInt32();
  int32_t readInt32();
  // Reads up to and including a zero byte. Unless unpadded, the cursor then
  // stands at the field's start + fieldLength, even when the text ran past the
  // field. A text cut off by the end of the data is returned as read, with the
  // cursor at the end.
  std::string readString(int fieldLength, bool unpadded);
  // Moves on by count bytes, unchecked (a later read past the end warns).
  void skip(uint32_t count);

  // Index of the next byte to read.
  uint32_t getPosition() const { return position; }

 private:
  const uint8_t* data;
  uint32_t size;
  uint32_t position = 0;
};

}  // namespace Vesk
