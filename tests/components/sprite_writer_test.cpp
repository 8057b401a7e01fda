// The sprite writer that makes every sprite fixture: its description errors
// name the line, and the file it writes has the layout the reader expects.
#include "sprite_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/png_image.h"

namespace {

using Vesk::Tools::parseSpriteDescription;
using Vesk::Tools::SpriteSheetDescription;

TEST(SpriteWriter, RefusesBadDescriptionsNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"frame 100\n", "line 1: a frame before any animation"},
      {"sheet 16 16\n\nanimation a\nframe 10 rect 0 0 4\n", "line 4: missing rect height"},
      {"animation a density 256\n", "line 1: density 256 is outside 0 to 255"},
      {"animation a\nframe ten\n", "line 2: frame duration \"ten\" is not a whole number"},
      {"animation a\nframe 1 size 2 2\n", "line 2: unknown frame setting \"size\" (offset, rect or fill)"},
      {"sheet 0 4\n", "line 1: sheet width 0 is outside 1 to 8192"},
      {"animation abcdefghijklmnopqrstuvwxyz0123456\n",
       "line 1: animation name \"abcdefghijklmnopqrstuvwxyz0123456\" is longer than 31 characters"},
      {"sheet 4 4 4\n", "line 1: unexpected \"4\""},
      {"sprite hero\n", "line 1: unknown statement \"sprite\" (sheet, background, animation, frame or paint)"},
      {"paint\n", "line 1: a paint needs a shape (box or disc)"},
      {"paint star 1 1 1 0 0 0 0\n", "line 1: unknown shape \"star\" (box or disc)"},
      {"paint disc 4 4 -1 0 0 0 0\n", "line 1: disc radius -1 is outside 0 to 8192"},
      {"paint box 0 0 2 2 0 0 0\n", "line 1: missing paint channel"},
  };
  for (const auto& c : cases) {
    SpriteSheetDescription sprite;
    std::string error;
    EXPECT_FALSE(parseSpriteDescription(c.text, sprite, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SpriteWriter, WritesTheRecordsInFileOrder) {
  SpriteSheetDescription sprite;
  std::string error;
  ASSERT_TRUE(parseSpriteDescription("# two animations\n"
                                     "sheet 64 32   # pixels\n"
                                     "animation Walk density 2\n"
                                     "frame 100 offset 4 -2 rect 1 2 3 4 fill 1 2 3 4\n"
                                     "animation idle\n",
                                     sprite, error))
      << error;
  const std::string bytes = Vesk::Tools::encodeSpriteFile(sprite);
  ASSERT_EQ(bytes.size(), 14u + 37u + 28u + 37u);
  const auto u32At = [&](std::size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);  // little-endian host
    return value;
  };
  EXPECT_EQ(u32At(10), 2u);                              // animation count
  EXPECT_EQ(std::string(bytes.data() + 14), "Walk");     // zero-padded name field
  EXPECT_EQ(u32At(46), 1u);                              // frame count
  EXPECT_EQ(static_cast<uint8_t>(bytes[50]), 2u);        // density
  const int32_t frame[7] = {100, 4, -2, 1, 2, 3, 4};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<int32_t>(u32At(51 + 4 * i)), frame[i]) << i;
  EXPECT_EQ(std::string(bytes.data() + 79), "idle");
  EXPECT_EQ(u32At(111), 0u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[115]), 1u);  // density 1 when not given
}

// Paints go over the frames' fills in file order, clipped to the sheet; a
// disc holds the pixels whose centres lie within its radius.
TEST(SpriteWriter, PaintsBoxesAndDiscsOverTheFillsInFileOrder) {
  SpriteSheetDescription sprite;
  std::string error;
  ASSERT_TRUE(parseSpriteDescription("sheet 8 8\n"
                                     "paint box 6 6 4 4 0 0 255 255\n"
                                     "animation a\n"
                                     "frame 1 rect 0 0 8 8 fill 255 0 0 255\n"
                                     "paint disc 3 3 2 0 255 0 255\n"
                                     "paint box 2 2 1 1 255 255 255 255\n",
                                     sprite, error))
      << error;
  const std::string png = Vesk::Tools::encodeSheetPng(sprite);
  Vesk::t_RgbaImage image;
  ASSERT_TRUE(Vesk::decodePngRgba(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 64, image, error))
      << error;
  ASSERT_EQ(image.width, 8u);
  // One letter a pixel: r red fill, g the disc, b the clipped box, w the last box.
  const char* expected[] = {
      "rrrrrrrr",  //
      "rrggrrrr",  // the disc about the corner (3, 3): pixel centres within 2
      "rgwggrrr",  //
      "rggggrrr",  //
      "rrggrrrr",  //
      "rrrrrrrr",  //
      "rrrrrrbb",  //
      "rrrrrrbb",
  };
  for (uint32_t y = 0; y < 8; ++y) {
    std::string row;
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* p = &image.pixels[(y * 8 + x) * 4];
      row += p[0] == 255 && p[1] == 255 ? 'w' : p[0] == 255 ? 'r' : p[1] == 255 ? 'g' : p[2] == 255 ? 'b' : '?';
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

}  // namespace
