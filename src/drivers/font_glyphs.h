// What the 2-D drawing driver reads of a bitmap font: the page texture, the
// slot that registerFont gives it, and one glyph per code point 0 to 0xFFFF.
// The font loader fills it from a font description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/graphics2d_records.h"

namespace Vesk {

// u: left edge / page width; v: 1 - top edge / page height; the rest in pixels.
// A glyph that the font does not define is all zero.
struct t_Glyph {
  float u = 0.0f;
  float v = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float xoffset = 0.0f;
  float yoffset = 0.0f;
  float xadvance = 0.0f;
};

inline constexpr std::size_t kGlyphCount = 65536;

struct t_FontGlyphs {
  uint32_t texture = kNoTexture;
  // -1 until registerFont gives the font a slot (and when it has none left).
  int32_t slot = -1;
  std::vector<t_Glyph> glyphs = std::vector<t_Glyph>(kGlyphCount);
};

}  // namespace Vesk
