// The textured-quad scene of the draw-queue benchmark and the 2-D driver's
// tests: quads of 24 x 24 points laid over the world pass's logical screen in
// rows, quad i using texture i mod T at depth (37 i) mod 10. A depth layer
// holds every tenth quad, so with 4 or 16 distinct textures neighbours in
// drawing order always differ and every quad binds its texture: sprites of
// many sheets at interleaved depths.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/graphics2d_driver.h"

namespace QuadScene {

// Queues the quads on drawing (textures must not be empty).
void queue(Vesk::DriverGraphics2d& drawing, const std::vector<uint32_t>& textures, int32_t quads);

}  // namespace QuadScene
