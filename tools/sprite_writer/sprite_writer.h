// Writes sprite files (".sdat") and their PNG sheets from a readable text
// description, for test fixtures and the demo bundle. The description, one
// statement a line, '#' starting a comment:
//
//   sheet 128 64                      the PNG's width and height in pixels
//   background 0 0 0 0                colour of every pixel no frame fills (default)
//   animation walk density 2          a new animation; density 1 when not given
//   frame 100 offset 4 -2 rect 0 0 32 16 fill 255 0 0 255
//                                     a frame of the last animation: duration in
//                                     ms, then any of offset X Y (default 0 0),
//                                     rect X Y W H in the sheet, y from the top
//                                     row (default 0 0 0 0), fill R G B A (the
//                                     rectangle's pixels in the sheet)
//   paint box 4 4 8 8 0 0 0 255       a box (X Y W H) painted on the sheet
//   paint disc 16 16 6 255 255 0 255  a disc (centre X Y, radius R) painted on
//                                     the sheet; paints go over the frames'
//                                     fills, in file order, clipped to the sheet
//
// The sprite file: 6 header bytes "VSPRT\0", a u32 format number (1), the
// animation count, then per animation its 32-byte zero-padded name, frame
// count (u32), density byte and 28-byte frame records (seven s32: duration,
// offset x, offset y, x, y, w, h), all little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vesk::Tools {

using Rgba = std::array<uint8_t, 4>;

struct SpriteFrameDescription {
  int32_t durationMs = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool filled = false;
  Rgba fill{0, 0, 0, 0};
};

struct SpriteAnimationDescription {
  std::string name;  // at most kMaxNameLength characters
  uint8_t density = 1;
  std::vector<SpriteFrameDescription> frames;
};

// A shape painted on the sheet: a box of its width and height, or a disc of
// its radius (width) about its (x, y).
struct SheetPaint {
  bool disc = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  Rgba colour{0, 0, 0, 0};
};

struct SpriteSheetDescription {
  uint32_t width = 1;
  uint32_t height = 1;
  Rgba background{0, 0, 0, 0};
  std::vector<SpriteAnimationDescription> animations;
  std::vector<SheetPaint> paints;
};

inline constexpr std::size_t kMaxNameLength = 31;
inline constexpr uint32_t kMaxSheetSide = 8192;

// Reads a description; false with error set to "line N: what is wrong" when a
// line is not one of the statements above or a value is out of its range.
bool parseSpriteDescription(std::string_view text, SpriteSheetDescription& out, std::string& error);

// The sprite file's bytes.
std::string encodeSpriteFile(const SpriteSheetDescription& sprite);
// The sheet as an 8-bit RGBA PNG: the background, then every filled frame's
// rectangle, then every paint (all clipped to the sheet) in file order. Empty
// when it cannot be encoded.
std::string encodeSheetPng(const SpriteSheetDescription& sprite);

// Writes basePath + ".sdat" and, unless withoutSheet, basePath + ".png";
// false with error naming the file that could not be written.
bool writeSprite(const SpriteSheetDescription& sprite, const std::string& basePath, bool withoutSheet,
                 std::string& error);

}  // namespace Vesk::Tools
