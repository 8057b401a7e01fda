// The demo bundle's fonts and title screen: the committed font files are what
// the font writer makes, and the title screen's texts, from the bundle's
// string table, load and draw with them in English and in Japanese.
#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/text_box_component.h"
#include "components/text_component.h"
#include "engine/locale_strings.h"
#include "engine/spreadsheet.h"
#include "font_fixture.h"
#include "font_writer.h"
#include "outline_font.h"
#include "source_folder.h"

namespace {

std::string dataFolder() { return sourceFolder() + "/data"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGBA pixels of a PNG held in memory; empty when it does not decode.
std::vector<unsigned char> decodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return pixels;
}

// The title's font, and the fonts the engine loads when no other is named:
// the game's start-up set for English, drawn from the pixel glyphs.
// Regenerate each with: build/<dir>/tools/font_writer/font_writer data/fonts NAME
TEST(DemoFont, TheBundlesPixelFontsAreWhatTheWriterMakes) {
  for (const char* name : {"vale_pixel", "conduit_itc", "arial_narrow", "arial_narrow_bold", "arial_narrow_tiny"}) {
    for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "_2x"}, std::pair{4, "_4x"}}) {
      SCOPED_TRACE(std::string(name) + suffix);
      const FontWriter::FontFiles made = FontWriter::writeFont(FontWriter::demoGlyphs(), scale);
      const std::string stem = dataFolder() + "/fonts/" + name + suffix;
      EXPECT_EQ(readFile(stem + ".fnt"), made.description);
      const std::vector<unsigned char> committed = decodePng(readFile(stem + "_0.png"));
      ASSERT_FALSE(committed.empty());
      EXPECT_EQ(committed, decodePng(made.page));  // pixels, whatever the compressor's bytes
    }
  }
}

// The Japanese default of "font": the outline font's glyphs, 12 pixels high
// at the plain size, for the printable ASCII of MotoyaLMaru.txt (typed names)
// and every character of the tables' Japanese cells. Regenerate with the
// command in data/README.md.
TEST(DemoFont, TheBundlesJapaneseFontIsWhatTheWriterMakesOfTheJapaneseCells) {
  const std::string data = dataFolder();
  std::set<uint32_t> characters;
  for (const std::string& source : {data + "/fonts/MotoyaLMaru.txt", data + "/locales/strings.tsv:Japanese",
                                    data + "/locales/dialog.tsv:Japanese"}) {
    const std::set<uint32_t> named = FontWriter::charactersOfSource(source);
    characters.insert(named.begin(), named.end());
  }
  EXPECT_EQ(characters.count(U'野'), 1u);
  EXPECT_EQ(characters.count(U'A'), 1u);
  for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "_2x"}, std::pair{4, "_4x"}}) {
    SCOPED_TRACE(suffix);
    const FontWriter::FontFiles made = FontWriter::writeFont(
        FontWriter::outlineGlyphs("/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 12 * scale, characters));
    const std::string stem = data + "/fonts/MotoyaLMaru" + suffix;
    EXPECT_EQ(readFile(stem + ".fnt"), made.description);
    const std::vector<unsigned char> committed = decodePng(readFile(stem + "_0.png"));
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(committed, decodePng(made.page));
  }
}

// The title's entity file over the bundle, its texts from the bundle's
// string table in a language.
class TitleScreen : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    host.setBundleFolder(dataFolder());
  }
  void TearDown() override {
    Vesk::setTextServices({});
    strings.reset();
    FontWorld::TearDown();
  }

  void loadTitle(const std::string& language) {
    Vesk::Spreadsheet table(0, 0);
    quietly([&] {
      strings.emplace();
      table.load("locales/strings.tsv");
      strings->load(table, language);
      entities->loadEntityFile("scenes/titlescreen/entities/title.xml");
    });
  }

  std::optional<LocaleStrings> strings;
};

TEST_F(TitleScreen, TheTitleAndTheIntroLoadAndDrawCentred) {
  startDrawing(320, 480);
  loadTitle("English");
  const auto* title = componentOf<Vesk::ComponentText>(entities->findEntity("title"));
  const auto* intro = componentOf<Vesk::ComponentTextBox>(entities->findEntity("intro"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(title->getText(), L"Orren Vale");
  ASSERT_GT(intro->getLines().size(), 1u);
  std::wstring joined;
  for (const std::wstring& line : intro->getLines()) {
    EXPECT_LE(fonts->measureText("vale_pixel", line).x, intro->getWidth()) << testing::PrintToString(line);
    joined += (joined.empty() ? L"" : L" ") + line;
  }
  EXPECT_EQ(joined, L"Touch the vale to wake it. Rub, trace and shake to find the way through the night.");

  Vesk::DriverGraphics::getSingleton()->beginFrame(Vesk::Vector3(1.0f));
  drawing->beginOverlay(Vesk::Vector3(1.0f));
  emitGlobal("onOverlayRenderText");
  drawing->flushRenderQueue();
  std::vector<unsigned char> pixels(320 * 480 * 4);
  glReadPixels(0, 0, 320, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The lit columns of the title's rows and of the intro's rows (y from the top).
  auto litColumns = [&](int top, int bottom) {
    int left = 320;
    int right = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixels[static_cast<std::size_t>(((479 - y) * 320 + x) * 4)] > 128) left = std::min(left, x), right = std::max(right, x);
      }
    }
    return std::pair{left, right};
  };
  // Both are anchored at x 160: their ink is centred there to within the
  // blank column that ends each line.
  const auto [titleLeft, titleRight] = litColumns(100, 180);
  ASSERT_LT(titleLeft, titleRight);
  EXPECT_NEAR((titleLeft + titleRight + 1) / 2.0, 160.0, 2.0);
  const auto [introLeft, introRight] = litColumns(220, 300);
  ASSERT_LT(introLeft, introRight);
  EXPECT_LE(introRight - introLeft + 1, 200);
  EXPECT_NEAR((introLeft + introRight + 1) / 2.0, 160.0, 2.0);
}

// In Japanese the title and the intro take the locale font, which holds a
// glyph for each of their characters, and the intro breaks only at its
// separators: three lines, each centred on the entity, the block half a step
// (the font's line height of 13, less 1) down, where four lines would sit.
TEST_F(TitleScreen, InJapaneseTheIntroBreaksAtItsSeparatorsAndCentresInTheJapaneseFont) {
  Vesk::TextServices services;
  services.isJapanese = [] { return true; };
  Vesk::setTextServices(services);
  startDrawing(320, 480);
  loadTitle("Japanese");
  const auto* title = componentOf<Vesk::ComponentText>(entities->findEntity("title"));
  const auto* intro = componentOf<Vesk::ComponentTextBox>(entities->findEntity("intro"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(title->getFont(), "MotoyaLMaru");
  EXPECT_EQ(intro->getFont(), "MotoyaLMaru");
  EXPECT_EQ(title->getText(), L"オレン・ヴェイル");
  const std::vector<std::wstring> lines = {L"谷にふれて、目をさまそう。", L"こすって、なぞって、ふって、",
                                           L"夜をぬける道をさがそう。"};
  ASSERT_EQ(intro->getLines(), lines);
  const BitmapFont* font = quietFont("MotoyaLMaru");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->lineHeight, 13.0f);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const wchar_t c : lines[i] + title->getText()) {
      EXPECT_GT(font->glyphs[static_cast<std::size_t>(c)].w, 0.0f) << static_cast<uint32_t>(c);
    }
    const float width = fonts->measureText("MotoyaLMaru", lines[i]).x;
    EXPECT_EQ(intro->getLineOffsets()[i].x, std::floor(-width / 2.0f)) << i;
    EXPECT_EQ(intro->getLineOffsets()[i].y, 6.0f + 12.0f * static_cast<float>(i)) << i;
  }
}

}  // namespace
