// font_writer FOLDER NAME: writes the demo glyph set as the font NAME into
// FOLDER (NAME.fnt and NAME_0.png, with their _2x and _4x sizes).
// font_writer FOLDER NAME OUTLINE PIXELS SOURCE...: writes the glyphs of the
// outline font file OUTLINE, PIXELS high at the plain size (twice and four
// times that for _2x and _4x), for every character the SOURCEs name: a text
// file (each of its characters but line breaks and other control
// characters) or TABLE.tsv:COLUMN (each character of that column's cells in
// a tab-separated table).
// The demo bundle's fonts are made with the commands in data/README.md.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>

#include "font_writer.h"
#include "outline_font.h"

namespace {

int pixelSizeOf(const char* text) {
  char* end = nullptr;
  const long pixels = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || pixels < 1 || pixels > 256) {
    throw std::runtime_error(std::string("PIXELS must be a whole number from 1 to 256, not \"") + text + "\"");
  }
  return static_cast<int>(pixels);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc < 6) {
    std::fprintf(stderr,
                 "usage: font_writer FOLDER NAME\n"
                 "       font_writer FOLDER NAME OUTLINE PIXELS SOURCE...\n"
                 "  SOURCE: a text file of characters, or TABLE.tsv:COLUMN of a tab-separated table\n");
    return 2;
  }
  try {
    if (argc == 3) {
      FontWriter::writeFontFiles([](int scale) { return FontWriter::pictureGlyphs(FontWriter::demoGlyphs(), scale); },
                                 argv[1], argv[2]);
      return 0;
    }
    const std::string outline = argv[3];
    const int pixels = pixelSizeOf(argv[4]);
    std::set<uint32_t> characters;
    for (int i = 5; i < argc; ++i) {
      const std::set<uint32_t> named = FontWriter::charactersOfSource(argv[i]);
      characters.insert(named.begin(), named.end());
    }
    FontWriter::writeFontFiles(
        [&](int scale) { return FontWriter::outlineGlyphs(outline, pixels * scale, characters); }, argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "font_writer: %s\n", error.what());
    return 1;
  }
  return 0;
}
