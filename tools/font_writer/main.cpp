// font_writer FOLDER NAME: writes the demo glyph set as the font NAME into
// FOLDER (NAME.fnt and NAME_0.png, with their _2x and _4x sizes). The demo
// bundle's font is made with: font_writer data/fonts vale_pixel
#include <cstdio>
#include <exception>

#include "font_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_writer FOLDER NAME\n");
    return 2;
  }
  try {
    FontWriter::writeFontFiles(FontWriter::demoGlyphs(), argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "font_writer: %s\n", error.what());
    return 1;
  }
  return 0;
}
