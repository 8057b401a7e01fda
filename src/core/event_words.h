// Encodings of numbers in the words of an Event: a float as its
// single-precision bit pattern in the low 32 bits (readers ignore the high
// half). Addresses go through Event::setPointer and Event::pointer.
#pragma once

#include <bit>
#include <cstdint>

namespace Vesk {

inline uint64_t floatToWord(float value) { return std::bit_cast<uint32_t>(value); }

inline float wordToFloat(uint64_t word) {
  return std::bit_cast<float>(static_cast<uint32_t>(word));
}

}  // namespace Vesk
