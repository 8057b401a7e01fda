// A colour of four unsigned 8-bit channels in the byte order r, g, b, a (read
// as one little-endian word: r | g << 8 | b << 16 | a << 24). A new colour is
// opaque white.
#pragma once

#include <cstdint>

namespace Vesk {

struct Colour {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  uint8_t a = 255;

  constexpr Colour() = default;
  constexpr Colour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha) {}

  bool operator==(const Colour& other) const = default;
};

static_assert(sizeof(Colour) == 4, "four channel bytes, no padding");

}  // namespace Vesk
