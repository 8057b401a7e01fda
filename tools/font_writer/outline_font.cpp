#include "outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "components/utf8.h"
#include "services/spreadsheet.h"

namespace FontWriter {

namespace {

constexpr uint32_t kLastCode = 0xFFFF;
constexpr int kMargin = 1;  // transparent texels around each glyph, so filtering picks up no neighbour

struct LibraryRelease {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The character as text and as its code point: "野" (U+91CE).
std::string nameOf(uint32_t code) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  std::string name = "\"";
  name += wideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
  name += "\" (";
  name += number;
  name += ")";
  return name;
}

// Whole pixels of a 26.6 length, rounded up or down.
int ceilPixels(FT_Pos length) { return static_cast<int>((length + 63) >> 6); }
int floorPixels(FT_Pos length) { return static_cast<int>(length >> 6); }

GlyphBitmap renderGlyph(FT_Face face, uint32_t code, int ascender, const std::string& fontPath) {
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER) != 0) {
    throw std::runtime_error(fontPath + ": FreeType cannot render " + nameOf(code));
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  GlyphBitmap glyph;
  glyph.code = code;
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (bitmap.width == 0 || bitmap.rows == 0) {
    glyph.width = 1;
    glyph.height = 1;
    glyph.coverage.assign(1, 0);
    return glyph;
  }
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) {
    throw std::runtime_error(fontPath + ": FreeType renders " + nameOf(code) + " in another pixel format than grey");
  }
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.xoffset = slot->bitmap_left;
  glyph.yoffset = ascender - slot->bitmap_top;
  glyph.coverage.reserve(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // A negative pitch stores the rows bottom first.
    const long rowIndex = bitmap.pitch >= 0 ? static_cast<long>(row) : static_cast<long>(bitmap.rows - 1 - row);
    const unsigned char* from = bitmap.buffer + rowIndex * std::abs(bitmap.pitch);
    glyph.coverage.insert(glyph.coverage.end(), from, from + bitmap.width);
  }
  return glyph;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How many bytes a well-formed sequence starting with lead has (up to four,
// the forms that reach U+10FFFF); 0 when lead cannot start one.
unsigned sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF8 ? 4 : 0;
}

// Whether a sequence of that many bytes may encode the code: its shortest
// form, not a surrogate half (those exist only in UTF-16), at most U+10FFFF.
bool isUtf8Code(uint32_t code, unsigned length) {
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The decoder takes any byte after a lead as a continuation, and any value
// such bytes make, so the text is checked here: each sequence whole, every
// byte after its lead 10xxxxxx, and the value one UTF-8 may encode that way.
void addCharacters(const std::string& utf8, std::set<uint32_t>& into) {
  const auto* start = reinterpret_cast<const unsigned char*>(utf8.c_str());
  for (std::size_t at = 0; at < utf8.size();) {
    unsigned length = 0;
    const uint32_t code = decodeUtf8Char(start + at, &length);
    bool wellFormed = std::max(length, 1u) == sequenceLength(start[at]);
    for (unsigned i = 1; wellFormed && i < length; ++i) wellFormed = (start[at + i] & 0xC0) == 0x80;
    wellFormed = wellFormed && isUtf8Code(code, std::max(length, 1u));
    if (!wellFormed) throw std::runtime_error("the text is not UTF-8 at byte " + std::to_string(at));
    if (code >= 0x20 && code != 0x7F) into.insert(code);
    at += std::max(length, 1u);
  }
}

}  // namespace

GlyphSet outlineGlyphs(const std::string& fontPath, int pixelSize, const std::set<uint32_t>& characters) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw std::runtime_error("FreeType cannot start");
  const std::unique_ptr<FT_LibraryRec_, LibraryRelease> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0) {
    throw std::runtime_error("cannot read the outline font " + fontPath);
  }
  const std::unique_ptr<FT_FaceRec_, FaceRelease> face(rawFace);
  if (pixelSize < 1 || FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    throw std::runtime_error(fontPath + " has no size of " + std::to_string(pixelSize) + " pixels");
  }

  std::string missing;
  for (const uint32_t code : characters) {
    if (code > kLastCode) {
      missing += (missing.empty() ? "" : ", ") + nameOf(code) + " (beyond U+FFFF)";
    } else if (FT_Get_Char_Index(face.get(), code) == 0) {
      missing += (missing.empty() ? "" : ", ") + nameOf(code);
    }
  }
  if (!missing.empty()) throw std::runtime_error(fontPath + " has no glyph for " + missing);

  const FT_Size_Metrics& metrics = face->size->metrics;
  GlyphSet set;
  set.base = ceilPixels(metrics.ascender);
  set.lineHeight = set.base - floorPixels(metrics.descender);
  set.margin = kMargin;
  int widest = 0;
  int tallest = 0;
  for (const uint32_t code : characters) {
    set.glyphs.push_back(renderGlyph(face.get(), code, set.base, fontPath));
    widest = std::max(widest, set.glyphs.back().width);
    tallest = std::max(tallest, set.glyphs.back().height);
  }
  set.cellWidth = widest + 2 * kMargin;
  set.cellHeight = tallest + 2 * kMargin;
  return set;
}

std::set<uint32_t> charactersOfText(const std::string& utf8) {
  std::set<uint32_t> characters;
  addCharacters(utf8, characters);
  return characters;
}

std::set<uint32_t> charactersOfTableColumn(const std::string& table, const std::string& column) {
  Vesk::Spreadsheet cells(0, 0);
  cells.parse(table);
  std::string cell;
  unsigned found = 0;
  for (unsigned index = 0; found == 0 && index < cells.getColumnCount(0); ++index) {
    if (cells.getCell(cell, index, 0) && cell == column) found = index + 1;
  }
  if (found == 0) throw std::runtime_error("the table has no column \"" + column + "\"");
  std::set<uint32_t> characters;
  for (unsigned row = 1; row < cells.getRowCount(); ++row) {
    if (cells.getCell(cell, found - 1, row)) addCharacters(cell, characters);
  }
  return characters;
}

std::set<uint32_t> charactersOfSource(const std::string& source) {
  const std::size_t colon = source.rfind(':');
  const bool table = colon != std::string::npos && colon >= 4 && source.compare(colon - 4, 4, ".tsv") == 0;
  const std::string path = table ? source.substr(0, colon) : source;
  const std::string text = readFile(path);
  try {
    return table ? charactersOfTableColumn(text, source.substr(colon + 1)) : charactersOfText(text);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

}  // namespace FontWriter
