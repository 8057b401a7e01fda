// The textured-quad scene of the draw-queue benchmark and its test: quads of
// 24 x 24 points laid over the world pass's logical screen in rows, quad i
// using texture i mod T at depth (37 i) mod 10. A depth layer holds every
// tenth quad, so with 4 or 16 distinct textures neighbours in drawing order
// always differ and every quad binds its texture: sprites of many sheets at
// interleaved depths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/graphics2d_driver.h"
#include "engine/colour.h"
#include "engine/vector3.h"

namespace QuadScene {

inline void queue(Vesk::DriverGraphics2d& drawing, const std::vector<uint32_t>& textures, int32_t quads) {
  const Vesk::Vector3 size(24.0f, 24.0f, 0.0f);
  const Vesk::Vector3 uv1(0.0f, 1.0f, 0.0f);
  const Vesk::Vector3 uv2(1.0f, 0.0f, 0.0f);
  const Vesk::Vector3 pivot(0.0f, 0.0f, 1.0f);
  constexpr int32_t kPerRow = 320 / 16;
  for (int32_t i = 0; i < quads; ++i) {
    const uint32_t texture = textures[static_cast<std::size_t>(i) % textures.size()];
    drawing.setupTexturedQuadGX(texture, Vesk::Colour(255, 255, 255, 255), Vesk::DriverGraphics2d::kFilterLinear);
    const float x = -160.0f + static_cast<float>((i % kPerRow) * 16);
    const float y = -240.0f + static_cast<float>((i / kPerRow) % 30 * 16);
    const float z = static_cast<float>((37 * i) % 10);
    drawing.drawTexturedQuad(Vesk::Vector3(x, y, z), size, uv1, uv2, pivot, 0.0f);
  }
}

}  // namespace QuadScene
