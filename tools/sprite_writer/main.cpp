// sprite_writer [--no-sheet] DESCRIPTION OUTPUT_BASE
// Reads the description (see sprite_writer.h) and writes OUTPUT_BASE.sdat and
// OUTPUT_BASE.png, e.g. "sprite_writer hero.txt data/sprites/hero_2x".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sprite_writer.h"

// Turns one description file into sprite files on disk: it reads the whole text, parses it, then
// hands the result to writeSprite. Nothing is written before parsing succeeds, so a bad
// description leaves earlier output files as they were. The exit code is 2 for wrong arguments and
// 1 for a read, parse or write failure.
int main(int argc, char** argv) {
  int first = 1;
  bool withoutSheet = false;
  if (argc > 1 && std::string(argv[1]) == "--no-sheet") {
    withoutSheet = true;
    first = 2;
  }
  // Exactly two operands must follow the option: with --no-sheet argc is 4 and first is 2.
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: sprite_writer [--no-sheet] DESCRIPTION OUTPUT_BASE\n");
    return 2;
  }
  const std::string descriptionPath = argv[first];
  std::ifstream in(descriptionPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sprite_writer: cannot read %s\n", descriptionPath.c_str());
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  Vesk::Tools::SpriteSheetDescription sprite;
  std::string error;
  if (!Vesk::Tools::parseSpriteDescription(text, sprite, error)) {
    std::fprintf(stderr, "sprite_writer: %s: %s\n", descriptionPath.c_str(), error.c_str());
    return 1;
  }
  if (!Vesk::Tools::writeSprite(sprite, argv[first + 1], withoutSheet, error)) {
    std::fprintf(stderr, "sprite_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
