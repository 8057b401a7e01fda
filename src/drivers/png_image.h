// PNG files in and out through libpng: decoding a texture file's bytes into
// 8-bit RGBA, and encoding a frame as an 8-bit RGB file. Both work in memory
// and never read or write past the buffers they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vesk {

// 8-bit RGBA pixels, the top row first, width * 4 bytes per row.
struct t_RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Decodes a whole PNG file. 8-bit RGBA comes out as stored; palette, grey,
// grey-alpha, RGB and 16-bit images are converted (transparency chunks become
// alpha, a missing alpha is opaque). Sides above maxSide are refused. On
// failure returns false, leaves image empty and says why in error.
bool decodePngRgba(const uint8_t* bytes, std::size_t length, uint32_t maxSide, t_RgbaImage& image,
                   std::string& error);

// Encodes width x height RGBA pixels (the top row first) as an 8-bit RGB PNG,
// the fourth byte of each pixel dropped. False when libpng fails.
bool encodePngRgb(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& file);

}  // namespace Vesk
