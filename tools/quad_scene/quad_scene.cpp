#include "quad_scene.h"

#include <cstddef>

#include "core/colour.h"
#include "core/vector3.h"

namespace QuadScene {

void queue(Vesk::DriverGraphics2d& drawing, const std::vector<uint32_t>& textures, int32_t quads) {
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
