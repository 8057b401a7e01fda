// Bitmap fonts in the font description format the engine reads (root "font",
// "common" with lineHeight, scaleW and scaleH, "chars" with one "char" per
// glyph) and one page PNG (white, the glyphs' coverage as alpha). Glyphs come
// from pixel pictures (each glyph a few rows of text, '#' for an inked pixel,
// each pixel drawn as scale x scale texels) or from an outline font
// (outline_font.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FontWriter {

struct GlyphPicture {
  uint32_t code = 0;
  // Top row first, at most kGlyphRows rows of at most kGlyphColumns
  // characters; the last two rows are below the baseline.
  std::vector<std::string> rows;
};

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 9;

// Printable ASCII (0x20 to 0x7E), drawn for this project on a 5 by 7 grid
// with two rows of descenders.
const std::vector<GlyphPicture>& demoGlyphs();

// One glyph as it goes onto the page: its box, placed relative to the pen at
// the top of the line, and how far it moves the pen.
struct GlyphBitmap {
  uint32_t code = 0;
  int width = 0;
  int height = 0;
  int xoffset = 0;
  int yoffset = 0;
  int advance = 0;
  std::vector<unsigned char> coverage;  // width x height alpha bytes, top row first
};

// A font's glyphs and how they sit on the page: 16 cells a row, in the order
// given, each glyph at (margin, margin) in its cell.
struct GlyphSet {
  int lineHeight = 0;
  int base = 0;  // the baseline, from the top of the line
  int cellWidth = 0;
  int cellHeight = 0;
  int margin = 0;
  std::vector<GlyphBitmap> glyphs;
};

struct FontFiles {
  std::string description;  // the ".fnt" text
  std::string page;         // the "_0.png" bytes
};

// The page is the smallest power of two across and down that holds the
// cells. A glyph's xadvance is written as its advance plus its xoffset, since
// the engine moves the pen by xadvance - xoffset. Throws std::runtime_error
// when a glyph does not fit its cell, the cells need more than 16384 texels
// across or down, or the PNG cannot be made.
FontFiles writeFont(const GlyphSet& glyphs);

// The pictures at a scale: each glyph's columns trimmed to its ink (a blank
// glyph keeps three columns); it advances by its width plus one pixel, its
// cell's top margin is its yoffset, and the line is kGlyphRows + 2 pixels
// high. Throws std::runtime_error when a picture does not fit its grid.
GlyphSet pictureGlyphs(const std::vector<GlyphPicture>& glyphs, int scale);
FontFiles writeFont(const std::vector<GlyphPicture>& glyphs, int scale);

// The three files of a font name in a folder: "<name>.fnt" with
// "<name>_0.png" from glyphsAt(1), "_2x" from glyphsAt(2) and "_4x" from
// glyphsAt(4). Throws std::runtime_error when a file cannot be written, or
// naming the font and its size ("<name>_4x") when its page cannot be made.
void writeFontFiles(const std::function<GlyphSet(int scale)>& glyphsAt, const std::string& folder,
                    const std::string& name);

}  // namespace FontWriter
