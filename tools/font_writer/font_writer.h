// Bitmap fonts from pixel pictures: each glyph is a few rows of text, '#' for
// an inked pixel, which the writer lays out on one page (each pixel drawn as
// scale x scale texels, white, the rest transparent) and describes in the font
// description format the engine reads (root "font", "common" with lineHeight,
// scaleW and scaleH, "chars" with one "char" per glyph).
#pragma once

#include <cstdint>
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

struct FontFiles {
  std::string description;  // the ".fnt" text
  std::string page;         // the "_0.png" bytes
};

// Each glyph's columns are trimmed to its ink (a blank glyph keeps three
// columns); it advances by its width plus one pixel, its cell's top margin is
// its yoffset, and the line is kGlyphRows + 2 pixels high. Throws
// std::runtime_error when a picture does not fit its grid or the PNG cannot
// be made.
FontFiles writeFont(const std::vector<GlyphPicture>& glyphs, int scale);

// The three files of a font name in a folder: "<name>.fnt" with
// "<name>_0.png" at scale 1, "_2x" at 2 and "_4x" at 4. Throws
// std::runtime_error when a file cannot be written.
void writeFontFiles(const std::vector<GlyphPicture>& glyphs, const std::string& folder, const std::string& name);

}  // namespace FontWriter
