// The demo bundle's sprites are what the sprite writer makes of the
// descriptions beside them (regenerate with the command in data/README.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sprite_writer.h"

namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DemoBundle, EverySpriteIsTheWritersOutputOfItsDescription) {
  int sprites = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(DEMO_BUNDLE) + "/sprites")) {
    if (entry.path().extension() != ".txt") continue;
    Vesk::Tools::SpriteSheetDescription sprite;
    std::string error;
    ASSERT_TRUE(Vesk::Tools::parseSpriteDescription(contents(entry.path()), sprite, error))
        << entry.path() << ": " << error;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    EXPECT_EQ(contents(base.string() + ".sdat"), Vesk::Tools::encodeSpriteFile(sprite)) << base;
    EXPECT_EQ(contents(base.string() + ".png"), Vesk::Tools::encodeSheetPng(sprite)) << base;
    ++sprites;
  }
  EXPECT_EQ(sprites, 30);
}

}  // namespace
