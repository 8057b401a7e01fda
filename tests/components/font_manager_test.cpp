#include "components/font_manager.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "components/bitmap_font.h"
#include "components/utf8.h"
#include "drivers/graphics2d_records.h"
#include "font_fixture.h"
#include "font_writer.h"

namespace {

using Vesk::Colour;
using Vesk::Vector3;

constexpr Colour kWhite{255, 255, 255, 255};

using Fonts = FontWorld;

TEST_F(Fonts, InitialiseLogsAndStartsEmpty) {
  FontManager::shutdown();
  EXPECT_EQ(printed([] { EXPECT_EQ(FontManager::initialise(), 0); }), "Debug: FontManager::initialise() OK!\n");
  EXPECT_EQ(FontManager::getSingleton()->getFontCount(), 0u);
}

TEST_F(Fonts, DescriptionFillsTheGlyphTable) {
  bundleFile("fonts/table.fnt", R"(<font>
    <common lineHeight="20" scaleW="256" scaleH="128"/>
    <chars>
      <char x="9" width="9"/>
      <char id="65" x="64" y="32" width="10" height="12" xoffset="1" yoffset="2" xadvance="11"/>
      <char id="70000" x="1" width="1" xadvance="1"/>
      <char id="-1" x="1" width="1" xadvance="1"/>
      <char id="65535" x="128" y="0" width="3" height="4" xadvance="5"/>
      <char id="66" x="0" y="128" width="7" xadvance="8"/>
      <char width="8"/>
      <char id="65" xadvance="13"/>
    </chars></font>)");
  const BitmapFont* font = quietFont("table");
  EXPECT_EQ(font->lineHeight, 20.0f);
  const Vesk::t_Glyph& a = font->glyphs[65];
  EXPECT_FLOAT_EQ(a.u, 0.25f);
  EXPECT_FLOAT_EQ(a.v, 0.75f);
  EXPECT_EQ(a.w, 10.0f);
  EXPECT_EQ(a.h, 12.0f);
  EXPECT_EQ(a.xoffset, 1.0f);
  EXPECT_EQ(a.yoffset, 2.0f);
  EXPECT_EQ(a.xadvance, 13.0f);  // a later child of the same id overwrites only what it gives
  const Vesk::t_Glyph& b = font->glyphs[66];
  EXPECT_EQ(b.v, 0.0f);
  EXPECT_EQ(b.w, 8.0f);  // the child without an id was 66 again
  EXPECT_EQ(b.xadvance, 8.0f);
  EXPECT_FLOAT_EQ(font->glyphs[65535].u, 0.5f);
  EXPECT_EQ(font->glyphs[65535].xadvance, 5.0f);
  // The child before any id, 70000 and -1 are skipped: nothing else is set.
  for (std::size_t code = 0; code < Vesk::kGlyphCount; ++code) {
    if (code == 65 || code == 66 || code == 65535) continue;
    ASSERT_EQ(font->glyphs[code].w, 0.0f) << code;
    ASSERT_EQ(font->glyphs[code].xadvance, 0.0f) << code;
  }
}

TEST_F(Fonts, AnUnreadableDescriptionGivesAFontWithoutGlyphs) {
  bundleFile("fonts/broken.fnt", "<font><common lineHeight=");
  bundleFile("fonts/empty.fnt", "");
  bundleFile("fonts/other.fnt", "<glyphs/>");
  struct Case {
    const char* name;
    const char* log;
  };
  const Case cases[] = {
      {"missing", "Warning: BitmapFont: cannot read the font description \"fonts/missing.fnt\": Failed to open file\n"},
      {"broken", "Warning: BitmapFont: cannot read the font description \"fonts/broken.fnt\": "},
      {"empty", "Warning: BitmapFont: cannot read the font description \"fonts/empty.fnt\": "},
      {"other", "Warning: BitmapFont: the font description \"fonts/other.fnt\" has no \"font\" element\n"},
  };
  for (const Case& c : cases) {
    BitmapFont* font = nullptr;
    const std::string log = printed([&] { font = fonts->getFont(c.name); });
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
    EXPECT_EQ(font->lineHeight, 0.0f);
    EXPECT_EQ(font->glyphs['A'].xadvance, 0.0f);
    EXPECT_EQ(fonts->measureText(c.name, L"AB"), Vector3(0.0f, 0.0f, 0.0f));
  }
}

TEST_F(Fonts, NamesAreExactAndFontsAreLoadedOnce) {
  fixedFont("conduit_itc", 6.0f, 3.0f, 10.0f);
  BitmapFont* lower = quietFont("conduit_itc");
  EXPECT_EQ(quietFont("conduit_itc"), lower);
  const std::string log = printed([&] { EXPECT_NE(fonts->getFont("Conduit_ITC"), lower); });
  EXPECT_NE(log.find("\"fonts/Conduit_ITC.fnt\""), std::string::npos) << log;
  EXPECT_EQ(fonts->getFontCount(), 2u);
  EXPECT_EQ(fonts->measureText("conduit_itc", L"AB").x, 12.0f);
  EXPECT_EQ(fonts->measureText("Conduit_ITC", L"AB").x, 0.0f);
}

// The suffix follows the driver's scale factor; a missing size is not
// replaced by a smaller one.
TEST_F(Fonts, TheScreenChoosesTheSizeWithoutFallback) {
  struct Case {
    int32_t width, height;
    const char* suffix;
    float sizeFactor;
  };
  const Case cases[] = {{320, 480, "", 1.0f}, {640, 960, "_2x", 0.5f}, {960, 1440, "_4x", 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    TearDown();
    std::filesystem::remove_all(root.pathOf("bundle/fonts"));
    SetUp();
    startDrawing(c.width, c.height);
    EXPECT_STREQ(fontSuffix(screenScaleFactor()), c.suffix);
    EXPECT_EQ(fontSizeFactor(screenScaleFactor()), c.sizeFactor);
    // Every other size exists, so the wrong choice would find glyphs.
    for (const char* other : {"", "_2x", "_4x"}) {
      if (std::string(other) != c.suffix) demoFont("arial_narrow", 1, other);
    }
    std::string log = printed([&] { fonts->getFont("arial_narrow"); });
    EXPECT_NE(log.find("\"fonts/arial_narrow" + std::string(c.suffix) + ".fnt\""), std::string::npos) << log;
    EXPECT_NE(log.find("fonts/arial_narrow" + std::string(c.suffix) + "_0.png"), std::string::npos) << log;
    EXPECT_EQ(fonts->measureText("arial_narrow", L"A").x, 0.0f);

    demoFont("arial_narrow_bold", 2, c.suffix);
    BitmapFont* font = nullptr;
    log = printed([&] { font = fonts->getFont("arial_narrow_bold"); });
    EXPECT_EQ(log, "");
    EXPECT_NE(font->texture, Vesk::kNoTexture);
    EXPECT_EQ(drawing->getTextureWidth(font->texture), 256u);
    EXPECT_EQ(font->slot, 1);
    EXPECT_EQ(fonts->measureText("arial_narrow_bold", L"A"), Vector3(12.0f, 22.0f, 0.0f));
  }
}

TEST_F(Fonts, MeasuringSumsThePenAdvances) {
  bundleFile("fonts/m.fnt", R"(<font><common lineHeight="14" scaleW="64" scaleH="64"/><chars>
      <char id="65" width="4" xoffset="1" xadvance="7"/>
      <char id="66" width="4" xoffset="-2" xadvance="3"/>
    </chars></font>)");
  EXPECT_EQ(fonts->measureText("m", L""), Vector3(0.0f, 14.0f, 0.0f));
  EXPECT_EQ(fonts->measureText("m", L"AB"), Vector3(11.0f, 14.0f, 0.0f));
  // Beyond 16 bits the glyph of the low 16 bits is measured (0x10041 as A).
  EXPECT_EQ(fonts->measureText("m", std::wstring{L'A', 0x10041}).x, 12.0f);
}

TEST_F(Fonts, WideTextIsQueuedWithTheFontsPage) {
  startDrawing(320, 480);
  demoFont("vale", 1, "");
  const BitmapFont* font = quietFont("vale");
  const Colour colour(10, 20, 30, 200);
  fonts->drawText("vale", L"Hi", Vector3(5, 6, 7), Vector3(2, 3, 1), colour, Vector3(1, 2, 0), 45.0f);
  EXPECT_EQ(drawing->getCurrentTexture(), font->texture);
  const std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 1u);
  const Vesk::t_RenderItem& item = items[0];
  EXPECT_EQ(item.font, font);
  EXPECT_EQ(drawing->getQueuedText(item), L"Hi");
  EXPECT_EQ(Vector3(item.ax, item.ay, item.z), Vector3(5, 6, 7));
  EXPECT_EQ(Vector3(item.bx, item.by, item.bz), Vector3(1, 2, 0));
  EXPECT_EQ(item.uA, 2.0f);
  EXPECT_EQ(item.vA, 3.0f);
  EXPECT_EQ(item.colour, colour);
  EXPECT_EQ(item.rotation, 45.0f);
  drawing->flushRenderQueue();
}

// Pixel tests on the real Mesa GLES 1.1: the demo font of the tools drawn in
// the overlay pass on a 320 by 480 device (one pixel a point) over black.
class FontPixels : public Fonts {
 protected:
  void SetUp() override {
    Fonts::SetUp();
    startDrawing(320, 480);
    demoFont("vale_pixel", 1, "");
    quietFont("vale_pixel");
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f));
  }
  // '#' where the pixel at (x, y), y from the top, is white, '.' where black.
  static std::string row(int32_t x0, int32_t count, int32_t y) {
    std::string out;
    for (int32_t x = x0; x < x0 + count; ++x) {
      uint8_t p[4] = {};
      glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
      out += p[0] > 200 && p[1] > 200 && p[2] > 200 ? '#' : (p[0] < 50 && p[1] < 50 && p[2] < 50 ? '.' : '?');
    }
    return out;
  }
  // What the glyph pictures of the text show along one of their rows, each
  // glyph trimmed to its ink and followed by one blank column.
  static std::string pictureRow(const std::string& text, std::size_t pictureRowIndex) {
    std::string out;
    for (const char c : text) {
      const FontWriter::GlyphPicture& glyph = FontWriter::demoGlyphs()[static_cast<std::size_t>(c - 0x20)];
      std::size_t first = FontWriter::kGlyphColumns;
      std::size_t last = 0;
      for (const std::string& r : glyph.rows) {
        for (std::size_t x = 0; x < r.size(); ++x) {
          if (r[x] == '#') first = std::min(first, x), last = std::max(last, x);
        }
      }
      if (first > last) first = 0, last = 2;  // a blank glyph keeps three columns
      const std::string& r = pictureRowIndex < glyph.rows.size() ? glyph.rows[pictureRowIndex] : "";
      for (std::size_t x = first; x <= last; ++x) out += x < r.size() && r[x] == '#' ? '#' : '.';
      out += '.';
    }
    return out;
  }
};

// Tolerance: none on the shape; a pixel counts as white above 200 and black
// below 50 in every channel (linear filtering at texel centres is exact here,
// so anything between would be a misplaced glyph).
TEST_F(FontPixels, ALineOfTextShowsTheGlyphPictures) {
  const std::string text = "Orren Vale, 1 go!";
  fonts->drawText("vale_pixel", utf8ToWide(text), Vector3(20.0f, 40.0f, 0.0f), Vector3(1.0f), kWhite, Vector3(0.0f),
                  0.0f);
  drawing->flushRenderQueue();
  // The line starts at the position; each glyph's rows begin one pixel lower
  // (its yoffset) and run for nine rows.
  EXPECT_EQ(row(20, 80, 40), std::string(80, '.'));
  for (std::size_t r = 0; r < FontWriter::kGlyphRows; ++r) {
    const std::string expected = pictureRow(text, r);
    EXPECT_EQ(row(20, static_cast<int32_t>(expected.size()), 41 + static_cast<int32_t>(r)), expected) << "row " << r;
  }
  EXPECT_EQ(row(20, 80, 50), std::string(80, '.'));
}

TEST_F(FontPixels, BytesAboveAsciiDrawNothingAndKeepThePen) {
  fonts->drawText("vale_pixel", std::string("A\xE9" "A"), Vector3(20.0f, 40.0f, 0.0f), Vector3(1.0f), kWhite,
                  Vector3(0.0f), 0.0f);
  for (std::size_t r = 0; r < FontWriter::kGlyphRows; ++r) {
    EXPECT_EQ(row(20, 14, 41 + static_cast<int32_t>(r)), pictureRow("AA", r) + "..") << "row " << r;
  }
}

}  // namespace
