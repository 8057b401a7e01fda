// The font writer's outline glyphs: what it writes of a Motoya L Maru glyph
// (read back by the engine's font reader) agrees with FreeType's own metrics
// of that glyph at that size, the page holds FreeType's rendering of it and
// the engine draws it so; characters the font lacks are named; the
// characters of lists and table columns are gathered as named; a page too
// large for a texture is refused.
#include "outline_font.h"

#include <GLES/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/bitmap_font.h"
#include "drivers/png_image.h"
#include "font_fixture.h"
#include "font_writer.h"
#include "platform/host/fake/temporary_folder.h"

namespace {

using testing::HasSubstr;

const std::string kMotoya = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";

// Alpha of the page's texels, row by row.
std::vector<unsigned char> pageAlpha(const std::string& png, unsigned& width) {
  Vesk::t_RgbaImage image;
  std::string error;
  EXPECT_TRUE(Vesk::decodePngRgba(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 4096, image, error))
      << error;
  width = image.width;
  std::vector<unsigned char> alpha;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) alpha.push_back(image.pixels[i]);
  return alpha;
}

// FreeType's own view of one glyph at a pixel size: the size's ascender and
// descender, the glyph's hinted metrics (in whole pixels) and its rendering.
struct FreeTypeGlyph {
  int ascender = 0;
  int descender = 0;
  int advance = 0;
  int bearingX = 0;
  int bearingY = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> coverage;
};

FreeTypeGlyph freeTypeGlyph(uint32_t code, int pixels) {
  FreeTypeGlyph out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, kMotoya.c_str(), 0, &face), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)), 0);
  out.ascender = static_cast<int>(face->size->metrics.ascender / 64);
  out.descender = static_cast<int>(face->size->metrics.descender / 64);
  EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_DEFAULT), 0);
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  out.advance = static_cast<int>(metrics.horiAdvance / 64);
  out.bearingX = static_cast<int>(metrics.horiBearingX / 64);
  out.bearingY = static_cast<int>(metrics.horiBearingY / 64);
  out.width = static_cast<int>(metrics.width / 64);
  out.height = static_cast<int>(metrics.height / 64);
  EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* from = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    out.coverage.insert(out.coverage.end(), from, from + bitmap.width);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

class OutlineFont : public FontWorld {};

// A kana, kanji, punctuation and Latin letters (one with a descender), at
// the three sizes the writer makes.
TEST_F(OutlineFont, AGlyphsAdvanceAndInkBoxAreFreeTypesAndThePageHoldsItsRendering) {
  const struct {
    char32_t code;
    int pixels;
  } cases[] = {{U'あ', 12}, {U'野', 24}, {U'、', 12}, {U'・', 48}, {U'g', 48}, {U'A', 12}, {U'ヴ', 24}};
  int index = 0;
  for (const auto& [code, pixels] : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(code) << std::dec << " at "
                                    << pixels);
    const FreeTypeGlyph expected = freeTypeGlyph(code, pixels);
    ASSERT_GT(expected.width, 0);
    const FontWriter::FontFiles written =
        FontWriter::writeFont(FontWriter::outlineGlyphs(kMotoya, pixels, {U'x', code}));
    const std::string name = "fonts/outline" + std::to_string(++index) + ".fnt";
    bundleFile(name, written.description);
    std::unique_ptr<BitmapFont> read;
    quietly([&] { read = std::make_unique<BitmapFont>(name); });
    const BitmapFont& font = *read;

    EXPECT_EQ(font.lineHeight, static_cast<float>(expected.ascender - expected.descender));
    EXPECT_EQ(font.advanceOf(static_cast<wchar_t>(code)), static_cast<float>(expected.advance));
    const Vesk::t_Glyph& glyph = font.glyphs[code];
    EXPECT_EQ(glyph.w, static_cast<float>(expected.width));
    EXPECT_EQ(glyph.h, static_cast<float>(expected.height));
    EXPECT_EQ(glyph.xoffset, static_cast<float>(expected.bearingX));
    EXPECT_EQ(glyph.yoffset, static_cast<float>(expected.ascender - expected.bearingY));

    // The box on the page is FreeType's rendering, with a transparent
    // ring around it.
    unsigned pageWidth = 0;
    const std::vector<unsigned char> alpha = pageAlpha(written.page, pageWidth);
    ASSERT_FALSE(alpha.empty());
    const unsigned pageHeight = static_cast<unsigned>(alpha.size()) / pageWidth;
    const int left = static_cast<int>(glyph.u * static_cast<float>(pageWidth));
    const int top = static_cast<int>((1.0f - glyph.v) * static_cast<float>(pageHeight));
    ASSERT_EQ(expected.coverage.size(), static_cast<std::size_t>(expected.width * expected.height));
    std::vector<unsigned char> box;
    int ring = 0;
    for (int y = top - 1; y <= top + expected.height; ++y) {
      for (int x = left - 1; x <= left + expected.width; ++x) {
        const unsigned char texel = alpha[static_cast<std::size_t>(y) * pageWidth + static_cast<std::size_t>(x)];
        const bool inside = x >= left && x < left + expected.width && y >= top && y < top + expected.height;
        if (inside) box.push_back(texel);
        if (!inside) ring += texel;
      }
    }
    EXPECT_EQ(box, expected.coverage);
    EXPECT_EQ(ring, 0);
  }
}

// Through the engine: the glyph drawn at the pen (20, 40) on a 320 by 480
// device over black shows FreeType's coverage at the box's place, within 2
// levels for blending's rounding (texel centres fall on pixel centres).
TEST_F(OutlineFont, TheEngineDrawsTheRenderingAtTheGlyphsPlace) {
  startDrawing(320, 480);
  const FontWriter::FontFiles written = FontWriter::writeFont(FontWriter::outlineGlyphs(kMotoya, 12, {U'野'}));
  bundleFile("fonts/outline.fnt", written.description);
  bundleFile("fonts/outline_0.png", written.page);
  quietFont("outline");
  Vesk::DriverGraphics::getSingleton()->beginFrame(Vesk::Vector3(1.0f));
  drawing->beginOverlay(Vesk::Vector3(1.0f));
  fonts->drawText("outline", std::wstring(L"野"), Vesk::Vector3(20.0f, 40.0f, 0.0f), Vesk::Vector3(1.0f),
                  Vesk::Colour(255, 255, 255, 255), Vesk::Vector3(0.0f), 0.0f);
  drawing->flushRenderQueue();
  const FreeTypeGlyph expected = freeTypeGlyph(U'野', 12);
  const int left = 20 + expected.bearingX;
  const int top = 40 + expected.ascender - expected.bearingY;
  int differing = 0;
  int lit = 0;
  for (int y = top - 1; y <= top + expected.height; ++y) {
    for (int x = left - 1; x <= left + expected.width; ++x) {
      unsigned char pixel[4] = {};
      glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      const bool inside = x >= left && x < left + expected.width && y >= top && y < top + expected.height;
      const int want = inside ? expected.coverage[static_cast<std::size_t>((y - top) * expected.width + x - left)] : 0;
      if (std::abs(pixel[0] - want) > 2) ++differing;
      if (pixel[0] > 128) ++lit;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 20);
}

TEST(OutlineFontErrors, CharactersTheFontLacksAreNamed) {
  try {
    FontWriter::outlineGlyphs(kMotoya, 12, {U'野', U'☃', U'😀'});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr(kMotoya + " has no glyph for "));
    EXPECT_THAT(message, HasSubstr("\"☃\" (U+2603)"));
    EXPECT_THAT(message, HasSubstr("\"😀\" (U+1F600) (beyond U+FFFF)"));
    EXPECT_THAT(message, testing::Not(HasSubstr("野")));
  }
  EXPECT_THROW(FontWriter::outlineGlyphs("/nonexistent/font.ttf", 12, {U'A'}), std::runtime_error);
}

TEST(OutlineFontCharacters, ListsAndTableColumnsNameTheirCharacters) {
  using Set = std::set<uint32_t>;
  const struct {
    const char* name;
    std::string table;
    const char* column;
    Set expected;
  } cases[] = {
      {"the column's cells below the header", "key\tEnglish\tJapanese\nplay\tPlay\tはじめる\nback\tBack\tもどる\n",
       "Japanese", {U'は', U'じ', U'め', U'る', U'も', U'ど'}},
      {"separators stay, a quoted tab and line break go", "key\tJapanese\na\t\"森;~\t門\r\n\"\n", "Japanese",
       {U'森', U';', U'~', U'門'}},
      {"short rows give nothing", "key\tEnglish\tJapanese\nonly\tOnly\n", "Japanese", {}},
      {"the header's own cell is not a character", "key\tEnglish\nx\tAb\n", "English", {U'A', U'b'}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(FontWriter::charactersOfTableColumn(each.table, each.column), each.expected) << each.name;
  }
  EXPECT_EQ(FontWriter::charactersOfText("ab\nba \r\n\tあ"), (Set{U'a', U'b', U' ', U'あ'}));
  // The codes beside the surrogate halves, and the shortest forms' edges.
  EXPECT_EQ(FontWriter::charactersOfText("\xED\x9F\xBF\xEE\x80\x80\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
            (Set{0xD7FF, 0xE000, 0x80, 0x800, 0x10000, 0x10FFFF}));
}

TEST(OutlineFontCharacters, TextThatIsNotUtf8IsReportedWhereItBreaks) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"cut short by the end", "ok \xE3\x81", "the text is not UTF-8 at byte 3"},
      {"a letter where a continuation belongs", "\xE3\x81\x82\xE3\x41\x42", "the text is not UTF-8 at byte 3"},
      {"a stray continuation byte", "a\x81", "the text is not UTF-8 at byte 1"},
      {"a five-byte form", "\xF8\x88\x80\x80\x80", "the text is not UTF-8 at byte 0"},
      {"the first surrogate half, U+D800", "ok\xED\xA0\x80", "the text is not UTF-8 at byte 2"},
      {"the last surrogate half, U+DFFF", "\xED\xBF\xBF", "the text is not UTF-8 at byte 0"},
      {"an overlong slash", "a\xC0\xAF", "the text is not UTF-8 at byte 1"},
      {"an overlong three-byte form", "\xE0\x9F\xBF", "the text is not UTF-8 at byte 0"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "the text is not UTF-8 at byte 0"},
  };
  for (const auto& each : cases) {
    try {
      FontWriter::charactersOfText(each.text);
      ADD_FAILURE() << each.name << ": no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), each.message) << each.name;
    }
  }
}

// A page is one texture of at most 16384 texels a side: glyphs whose cells
// need more are refused, naming the font and its size, before any page is
// made (the last case is 800 characters at 256 pixels, four times over, whose
// page of 32768 by 65536 texels once overflowed the row offsets).
TEST(FontWriterPages, APageTooLargeIsRefusedNamingTheFont) {
  const struct {
    int cellWidth;
    int cellHeight;
    std::size_t glyphs;
    const char* error;  // null: the font is written
  } cases[] = {
      {1024, 1, 16, nullptr},
      {1025, 1, 1, "the font big_4x: the glyphs need a page of 16400 by 1 texels, more than 16384 a side"},
      {1, 16384, 1, nullptr},
      {1, 16385, 1, "the font big_4x: the glyphs need a page of 16 by 16385 texels, more than 16384 a side"},
      {1, 8192, 33, "the font big_4x: the glyphs need a page of 16 by 24576 texels, more than 16384 a side"},
      {1026, 1026, 800, "the font big_4x: the glyphs need a page of 16416 by 51300 texels, more than 16384 a side"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.cellWidth << " by " << each.cellHeight << ", " << each.glyphs);
    // One inked texel a glyph, in cells of the case's size at the largest
    // scale and of one texel below it.
    const auto glyphsAt = [&](int scale) {
      FontWriter::GlyphSet set;
      set.cellWidth = scale == 4 ? each.cellWidth : 1;
      set.cellHeight = scale == 4 ? each.cellHeight : 1;
      for (std::size_t i = 0; i < each.glyphs; ++i) {
        set.glyphs.push_back({0x20 + static_cast<uint32_t>(i), 1, 1, 0, 0, 1, {255}});
      }
      return set;
    };
    Vesk::Platform::TemporaryFolder folder;
    std::string error;
    try {
      FontWriter::writeFontFiles(glyphsAt, folder.path(), "big");
    } catch (const std::runtime_error& thrown) {
      error = thrown.what();
    }
    EXPECT_EQ(error, each.error != nullptr ? each.error : "");
  }
}

TEST(OutlineFontCharacters, BadSourcesAreReportedWithTheirFile) {
  Vesk::Platform::TemporaryFolder folder;
  folder.write("strings.tsv", "key\tEnglish\n");
  folder.write("broken.txt", "ok \xE3\x81");
  const auto messageOf = [](const std::string& source) -> std::string {
    try {
      FontWriter::charactersOfSource(source);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(messageOf(folder.pathOf("strings.tsv") + ":Japanese"),
            folder.pathOf("strings.tsv") + ": the table has no column \"Japanese\"");
  EXPECT_EQ(messageOf(folder.pathOf("broken.txt")), folder.pathOf("broken.txt") + ": the text is not UTF-8 at byte 3");
  EXPECT_EQ(messageOf(folder.pathOf("missing.tsv") + ":Japanese"), "cannot read " + folder.pathOf("missing.tsv"));
  EXPECT_EQ(FontWriter::charactersOfSource(folder.pathOf("strings.tsv")).count(U'\t'), 0u);
}

}  // namespace
