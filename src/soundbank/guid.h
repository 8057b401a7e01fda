// A GUID as the bank format stores it: u32, u16, u16 and 8 bytes, each field
// little-endian on disk and kept in the same field order in memory.
#pragma once

#include <cstdint>
#include <cstring>

namespace Vesk::SoundBank {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  bool isZero() const { return data1 == 0 && data2 == 0 && data3 == 0 && data4AsUInt64() == 0; }
  // Data4 read as one big-endian 64-bit number.
  uint64_t data4AsUInt64() const {
    uint64_t v = 0;
    for (uint8_t b : data4) v = (v << 8) | b;
    return v;
  }
  friend bool operator==(const Guid& a, const Guid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 && std::memcmp(a.data4, b.data4, 8) == 0;
  }
};

// Order of the string table's GUID array: Data1, Data2, Data3 as unsigned
// numbers, then Data4 as a big-endian 64-bit number. Returns <0, 0 or >0.
inline int compareStringTableOrder(const Guid& a, const Guid& b) {
  if (a.data1 != b.data1) return a.data1 < b.data1 ? -1 : 1;
  if (a.data2 != b.data2) return a.data2 < b.data2 ? -1 : 1;
  if (a.data3 != b.data3) return a.data3 < b.data3 ? -1 : 1;
  const uint64_t x = a.data4AsUInt64(), y = b.data4AsUInt64();
  if (x != y) return x < y ? -1 : 1;
  return 0;
}

// A 24-bit index kept as three little-endian bytes, as on disk.
struct UInt24 {
  uint8_t bytes[3] = {};
  uint32_t value() const { return bytes[0] | (bytes[1] << 8) | (static_cast<uint32_t>(bytes[2]) << 16); }
  static UInt24 of(uint32_t v) {
    return UInt24{{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)}};
  }
};

constexpr uint32_t fourCC(const char (&s)[5]) {
  return static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8) | (static_cast<uint8_t>(s[2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

}  // namespace Vesk::SoundBank
