// Encodings of values in the words of an Event: a float as its single-precision
// bit pattern in the low 32 bits (readers ignore the high half), an object or a
// value owned by the emitter as its address.
#pragma once

#include <bit>
#include <cstdint>

namespace Vesk {

inline uint64_t floatToWord(float value) { return std::bit_cast<uint32_t>(value); }

inline float wordToFloat(uint64_t word) {
  return std::bit_cast<float>(static_cast<uint32_t>(word));
}

inline uint64_t pointerToWord(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The address in a word; null when the word is 0. The caller checks it before
// use: an unanswered question or a careless emitter leaves 0 there.
template <typename T>
T* wordToPointer(uint64_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

}  // namespace Vesk
