/*
 * Packs glyph bitmaps into a grid on one RGBA page and describes them in an XML font file.
 * Pictures drawn with '#' are first cropped and enlarged into bitmaps; ready bitmaps can enter at
 * the packing step directly. Packing checks the page size and each glyph against its cell, copies
 * coverage into the alpha channel and then encodes the page as PNG in memory. Bad input and failed
 * encoding are reported as std::runtime_error, so a font's two files are opened only after both
 * contents exist.
 */
#include "font_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace FontWriter {

namespace {

// One margin column, up to five of glyph and two spare make eight.
constexpr int kCellColumns = 8;  // a margin column, the glyph, spare columns
// One margin row and nine of glyph fill the cell; the next cell's margin row separates it from the
// glyph below.
constexpr int kCellRows = 10;    // a margin row, then the glyph's rows
constexpr int kCellsPerRow = 16;
// The width given to a glyph without ink, such as a space, which would otherwise have none.
constexpr int kBlankColumns = 3;
constexpr int kLineRows = kGlyphRows + 2;
// The page is one texture: a longer side than Mesa's largest would not load,
// and the page's RGBA bytes stay within a gigabyte.
constexpr std::size_t kLargestPageSide = 16384;

// The smallest power of two at least value, for a value of at most
// kLargestPageSide.
int powerOfTwoAtLeast(std::size_t value) {
  // A value of 0 gives 1, 128 stays 128 and 129 becomes 256. Under the limit above, doubling ends
  // at 16384 and cannot overflow.
  int size = 1;
  while (static_cast<std::size_t>(size) < value) size *= 2;
  return size;
}

// The inked columns of a picture: [first, last]; none gives first > last.
struct Ink {
  // Starting past the last column and before the first lets min and max take over at the first
  // inked column, and leaves first > last if there is none.
  int first = kGlyphColumns;
  int last = -1;
};

// Also the size check for a picture. Fewer rows or shorter rows are accepted, and any character
// but '#' counts as empty.
Ink inkOf(const GlyphPicture& glyph) {
  if (glyph.rows.size() > static_cast<std::size_t>(kGlyphRows)) {
    throw std::runtime_error("glyph " + std::to_string(glyph.code) + " has more than 9 rows");
  }
  Ink ink;
  for (const std::string& row : glyph.rows) {
    if (row.size() > static_cast<std::size_t>(kGlyphColumns)) {
      throw std::runtime_error("glyph " + std::to_string(glyph.code) + " is wider than 5 columns");
    }
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
      if (row[static_cast<std::size_t>(column)] != '#') continue;
      ink.first = std::min(ink.first, column);
      ink.last = std::max(ink.last, column);
    }
  }
  return ink;
}

// Crops empty columns at both sides but keeps all nine rows, so glyphs still line up vertically.
// Each picture cell becomes a square of scale by scale texels. Ink in columns 1 to 3 at scale 2
// gives a width of 6 and an advance of 8, one empty column included.
GlyphBitmap bitmapOf(const GlyphPicture& picture, int scale) {
  const Ink ink = inkOf(picture);
  const bool blank = ink.last < ink.first;
  const int first = blank ? 0 : ink.first;
  const int columns = blank ? kBlankColumns : ink.last - ink.first + 1;
  GlyphBitmap glyph;
  glyph.code = picture.code;
  glyph.width = columns * scale;
  glyph.height = kGlyphRows * scale;
  glyph.yoffset = scale;
  glyph.advance = (columns + 1) * scale;
  glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
  for (int y = 0; y < glyph.height; ++y) {
    // Rows the picture leaves out read as empty, so a short picture is filled up at the bottom.
    const std::string& row = picture.rows.size() > static_cast<std::size_t>(y / scale)
                                 ? picture.rows[static_cast<std::size_t>(y / scale)]
                                 : std::string();
    for (int x = 0; x < glyph.width; ++x) {
      // Steps back from texel to picture column: with first = 1 and scale 2, x = 0 and 1 read
      // column 1, and x = 2 and 3 read column 2.
      const auto column = static_cast<std::size_t>(first + x / scale);
      if (column < row.size() && row[column] == '#') {
        glyph.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width) +
                       static_cast<std::size_t>(x)] = 255;
      }
    }
  }
  return glyph;
}

// Called by libpng for each piece of output; the I/O pointer is the string handed to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A string needs no flushing, but a function must be given: libpng's default would treat the I/O
// pointer as a FILE.
void noFlush(png_structp) {}

// Holds nothing with a destructor, so a libpng error may jump out of it.
bool encodeInto(png_structp png, png_infop info, int width, int height, png_bytep* rows, std::string* out) {
  // libpng reports an error by jumping back here, where setjmp then returns nonzero. It must be
  // set before the calls below, which can all raise one.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

std::string encodePng(int width, int height, std::vector<unsigned char>& rgba) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // The row pointers lead into rgba without copying, four bytes a texel, so the buffer must
  // outlive the encoding.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * static_cast<std::size_t>(width) * 4u;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::string out;
  const bool written = info != nullptr && encodeInto(png, info, width, height, rows.data(), &out);
  // Runs on success and failure alike, before the throw. It accepts null pointers, so it also
  // covers a failed creation.
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("cannot encode the font page");
  return out;
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
  // A failed open leaves the stream in a failed state too, so this test covers it.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

FontFiles writeFont(const GlyphSet& set) {
  const auto perRow = static_cast<std::size_t>(kCellsPerRow);
  // Rounds up: 95 glyphs need 6 rows. An empty set still gets one, so the page has a height.
  const std::size_t cellRowsUsed = std::max<std::size_t>(1, (set.glyphs.size() + perRow - 1) / perRow);
  // A negative cell size counts as 0; converted directly it would become a huge unsigned number.
  const std::size_t neededWidth = perRow * static_cast<std::size_t>(std::max(0, set.cellWidth));
  const std::size_t neededHeight = cellRowsUsed * static_cast<std::size_t>(std::max(0, set.cellHeight));
  // Checked before rounding and allocating, since powerOfTwoAtLeast relies on this limit.
  if (neededWidth > kLargestPageSide || neededHeight > kLargestPageSide) {
    throw std::runtime_error("the glyphs need a page of " + std::to_string(neededWidth) + " by " +
                             std::to_string(neededHeight) + " texels, more than " +
                             std::to_string(kLargestPageSide) + " a side");
  }
  const int width = powerOfTwoAtLeast(neededWidth);
  const int height = powerOfTwoAtLeast(neededHeight);
  // Transparent white, so that filtering at glyph edges darkens nothing.
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 255);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;

  std::ostringstream chars;
  for (std::size_t index = 0; index < set.glyphs.size(); ++index) {
    const GlyphBitmap& glyph = set.glyphs[index];
    // Keeps the copy below inside the glyph's own cell, and the coverage exactly as large as the
    // loops read.
    if (glyph.width < 0 || glyph.height < 0 || set.margin + glyph.width > set.cellWidth ||
        set.margin + glyph.height > set.cellHeight ||
        glyph.coverage.size() != static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height)) {
      throw std::runtime_error("glyph " + std::to_string(glyph.code) + " does not fit its cell");
    }
    // With cells of 8 by 10 and a margin of 1, glyph 17 is in column 1 of row 1: left is 9 and top
    // is 11.
    const int left = static_cast<int>(index) % kCellsPerRow * set.cellWidth + set.margin;
    const int top = static_cast<int>(index) / kCellsPerRow * set.cellHeight + set.margin;
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        const std::size_t texel =
            static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(left + x);
        rgba[texel * 4 + 3] =
            glyph.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width) +
                           static_cast<std::size_t>(x)];
      }
    }
    // The written advance includes xoffset, so glyph.advance counts from the glyph's left edge,
    // not from the pen.
    chars << "    <char id=\"" << glyph.code << "\" x=\"" << left << "\" y=\"" << top << "\" width=\"" << glyph.width
          << "\" height=\"" << glyph.height << "\" xoffset=\"" << glyph.xoffset << "\" yoffset=\"" << glyph.yoffset
          << "\" xadvance=\"" << glyph.advance + glyph.xoffset << "\" page=\"0\"/>\n";
  }

  std::ostringstream description;
  description << "<?xml version=\"1.0\"?>\n<font>\n  <common lineHeight=\"" << set.lineHeight << "\" base=\""
              << set.base << "\" scaleW=\"" << width << "\" scaleH=\"" << height
              << "\" pages=\"1\"/>\n  <chars count=\"" << set.glyphs.size() << "\">\n"
              << chars.str() << "  </chars>\n</font>\n";
  return {description.str(), encodePng(width, height, rgba)};
}

GlyphSet pictureGlyphs(const std::vector<GlyphPicture>& glyphs, int scale) {
  if (scale < 1) throw std::runtime_error("the scale must be at least 1");
  GlyphSet set;
  set.lineHeight = kLineRows * scale;
  // Eight rows below the line's top. Glyphs start one row down, so seven of their rows stand above
  // the baseline and two hang below it.
  set.base = (kGlyphRows - 1) * scale;
  set.cellWidth = kCellColumns * scale;
  set.cellHeight = kCellRows * scale;
  // Must match the one margin row and column counted in the cell constants, or full-size glyphs
  // would fail writeFont's fit check.
  set.margin = scale;
  for (const GlyphPicture& picture : glyphs) set.glyphs.push_back(bitmapOf(picture, scale));
  return set;
}

FontFiles writeFont(const std::vector<GlyphPicture>& glyphs, int scale) { return writeFont(pictureGlyphs(glyphs, scale)); }

// Asks for the glyphs anew at scales 1, 2 and 4. If a scale fails, the files of the scales before
// it stay written. The folder must already exist.
void writeFontFiles(const std::function<GlyphSet(int scale)>& glyphsAt, const std::string& folder,
                    const std::string& name) {
  for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "_2x"}, std::pair{4, "_4x"}}) {
    // Outside the try block, so an error thrown by glyphsAt itself passes on without the font's
    // name.
    const GlyphSet glyphs = glyphsAt(scale);
    FontFiles files;
    try {
      files = writeFont(glyphs);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error("the font " + name + suffix + ": " + error.what());
    }
    const std::string stem = folder + "/" + name + suffix;
    // The description names no image file; the shared stem is what pairs the two.
    writeFile(stem + ".fnt", files.description);
    writeFile(stem + "_0.png", files.page);
  }
}

}  // namespace FontWriter
