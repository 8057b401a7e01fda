// The 2-D drawing driver's records of textures and queued drawing calls.
#pragma once

#include <cstdint>

#include "core/colour.h"

namespace Vesk {

// The id of a texture that failed to load.
inline constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

// A loaded texture: its size in pixels and its GL texture name.
struct t_Texture {
  uint32_t width = 0;
  int32_t height = 0;
  uint32_t id = 0;
};

struct t_FontGlyphs;

// The flags of a queued item.
inline constexpr uint32_t kItemLinear = 1;
inline constexpr uint32_t kItemNearest = 2;
inline constexpr uint32_t kItemText = 4;

// One queued drawing call. A quad item: corners A (ax, ay) and B (bx, by) at
// depth z, texture coordinates (uA, vA) at A and (uB, vB) at B, a rotation in
// degrees about the quad's centre moved by the pivot. A text item (flags 5):
// the position (ax, ay, z), the pivot (bx, by, bz), the scale in uA and vA,
// the pen's start in uB (the advance of the glyphs left out before the copy),
// the font and the index of its copied text in the queue.
struct t_RenderItem {
  float ax = 0.0f;
  float ay = 0.0f;
  float z = 0.0f;
  float bx = 0.0f;
  float by = 0.0f;
  float bz = 0.0f;
  Colour colour{0, 0, 0, 0};
  float uA = 0.0f;
  float vA = 0.0f;
  float uB = 0.0f;
  float vB = 0.0f;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  uint32_t texture = 0;
  float rotation = 0.0f;
  uint32_t flags = 0;
  const t_FontGlyphs* font = nullptr;
  uint32_t text = 0;
  // The item's place in the pass's call order, from 1 (set by the queue).
  uint32_t sequence = 0;
};

}  // namespace Vesk
