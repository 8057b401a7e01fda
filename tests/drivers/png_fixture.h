// PNG files for the texture and screenshot tests, written and read with libpng
// from plain descriptions: the image's header values and its packed rows.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/colour.h"

namespace PngFixture {

struct Description {
  uint32_t width = 1;
  uint32_t height = 1;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  // Rows top first, packed as libpng takes them (16-bit samples big-endian).
  std::vector<uint8_t> rows;
  std::vector<png_color> palette;
  // The tRNS chunk: alpha per palette entry.
  std::vector<uint8_t> paletteAlpha;
};

namespace detail {

inline void append(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

inline void noFlush(png_structp) {}

// Holds nothing with a destructor, so a libpng error may jump out of it.
inline bool writeInto(png_structp png, png_infop info, const Description& d, std::string* out, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append, noFlush);
  png_set_IHDR(png, info, d.width, d.height, d.bitDepth, d.colourType,
               d.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!d.palette.empty()) png_set_PLTE(png, info, d.palette.data(), static_cast<int>(d.palette.size()));
  if (!d.paletteAlpha.empty())
    png_set_tRNS(png, info, d.paletteAlpha.data(), static_cast<int>(d.paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace detail

inline std::string encode(const Description& d) {
  const std::size_t rowBytes = d.rows.size() / d.height;
  std::vector<png_bytep> rows(d.height);
  for (uint32_t y = 0; y < d.height; ++y) rows[y] = const_cast<png_bytep>(d.rows.data() + y * rowBytes);
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool written = detail::writeInto(png, info, d, &out, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("cannot encode the fixture PNG");
  return out;
}

// An 8-bit RGBA image from its pixels, top row first.
inline std::string rgba(uint32_t width, uint32_t height, const std::vector<Vesk::Colour>& pixels) {
  Description d;
  d.width = width;
  d.height = height;
  for (const Vesk::Colour& c : pixels) d.rows.insert(d.rows.end(), {c.r, c.g, c.b, c.a});
  return encode(d);
}

// A decoded file: 8-bit RGB rows, top first.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int sourceFormat = 0;  // the file's own format bits (PNG_FORMAT_FLAG_*)
  std::vector<uint8_t> pixels;

  Vesk::Colour at(uint32_t x, uint32_t y) const {
    const uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3u;
    return {p[0], p[1], p[2], 255};
  }
};

inline RgbImage readFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  RgbImage out;
  out.width = image.width;
  out.height = image.height;
  out.sourceFormat = static_cast<int>(image.format);
  image.format = PNG_FORMAT_RGB;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("cannot decode " + path);
  }
  return out;
}

}  // namespace PngFixture
