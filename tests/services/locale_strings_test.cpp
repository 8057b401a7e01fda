// The string table: language columns, fallbacks, missing keys, the locale
// font and which table is published.
#include "services/locale_strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bundle_fixture.h"
#include "services/spreadsheet.h"

namespace {

// Checks how a string table picks its text, its font and the table that is published. The tests
// feed tab-separated text through a spreadsheet into a fresh LocaleStrings, then compare the
// language it reports and its lookups with expected values. The font test also reads a bundled
// config file, and the last test watches the singleton while tables are created and destroyed.
class Strings : public BundleTest {
 protected:
  // A table made from the text, loaded in the language.
  std::unique_ptr<LocaleStrings> load(const std::string& text, const std::string& language) {
    // The sheet lives only until this helper returns, so every lookup in the tests runs after its
    // source is gone.
    Vesk::Spreadsheet sheet(3, 112);
    sheet.parse(text);
    auto strings = std::make_unique<LocaleStrings>();
    // A failed load is recorded but the table is still returned, so the caller's checks run too.
    EXPECT_TRUE(strings->load(sheet, language));
    return strings;
  }

  // Each row holds a special case: "bye" has an empty Japanese cell, "Lost" has no key, and
  // "again" appears twice, first in a row that stops after the English cell.
  const std::string table =
      "key\tEnglish\t*notes\tJapanese\n"
      "hello\tHello\tgreeting\tこんにちは\n"
      "bye\tBye\t\t\n"
      "\tLost\t\tLost\n"
      "again\tOnce\n"
      "again\tTwice\t\tにど\n";
};

TEST_F(Strings, ColumnOfTheLanguageWithColumnOneAsFallback) {
  struct Case {
    const char* language;
    const char* reported;
    const char* hello;
    const char* bye;
    const char* again;
  };
  // Header names match by exact case, so "japanese" falls back to English. For "again" the later
  // row wins: "Twice" in English, "にど" in Japanese.
  const Case cases[] = {
      {"Japanese", "Japanese", "こんにちは", "Bye", "にど"},
      {"English", "English", "Hello", "Bye", "Twice"},
      {"*notes", "English", "Hello", "Bye", "Twice"},  // a starred header is no language
      {"Klingon", "English", "Hello", "Bye", "Twice"},
      {"japanese", "English", "Hello", "Bye", "Twice"},
  };
  for (const Case& c : cases) {
    auto strings = load(table, c.language);
    EXPECT_EQ(strings->getLanguage(), c.reported) << c.language;
    EXPECT_EQ(strings->getString("hello"), c.hello) << c.language;
    EXPECT_EQ(strings->getString("bye"), c.bye) << c.language;
    EXPECT_EQ(strings->getString("again"), c.again) << c.language;
  }
}

TEST_F(Strings, EnglishAndJapaneseColumns) {
  const std::string sheet = "key\tEnglish\tJapanese\nhello\tHello\tこんにちは\nbye\tBye\t\n";
  auto japanese = load(sheet, "Japanese");
  EXPECT_EQ(japanese->getString("hello"), "こんにちは");
  EXPECT_EQ(japanese->getString("bye"), "Bye");  // empty Japanese cell
  auto english = load(sheet, "English");
  EXPECT_EQ(english->getString("hello"), "Hello");
  auto unknown = load(sheet, "French");
  EXPECT_EQ(unknown->getLanguage(), "English");
  EXPECT_EQ(unknown->getString("hello"), "Hello");
}

TEST_F(Strings, MissingKeysAreShownAndLogged) {
  auto strings = load(table, "English");
  testing::internal::CaptureStdout();
  EXPECT_EQ(strings->getString("title"), "<<< Missing: title >>>");
  EXPECT_EQ(strings->getString(""), "<<< Missing:  >>>");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: <<< Missing: title >>>\nDebug: <<< Missing:  >>>\n");

  // A table that was never loaded still answers, with the missing-key text and English as its
  // language.
  LocaleStrings empty;
  testing::internal::CaptureStdout();
  EXPECT_EQ(empty.getString("hello"), "<<< Missing: hello >>>");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(empty.getLanguage(), "English");
}

TEST_F(Strings, LocaleFontOnlyForJapanese) {
  bundleFile("config.txt", "font Hiragino\n");
  auto japanese = load(table, "Japanese");
  EXPECT_EQ(japanese->getLocaleFont("conduit_itc"), "Hiragino");
  auto english = load(table, "English");
  EXPECT_EQ(english->getLocaleFont("conduit_itc"), "conduit_itc");

  // Drops the files already held before config.txt is rewritten, so the next lookup sees the
  // version without a font line and gets the default.
  files->releaseAll();
  bundleFile("config.txt", "width 320\n");
  EXPECT_EQ(load(table, "Japanese")->getLocaleFont("conduit_itc"), "MotoyaLMaru");
}

TEST_F(Strings, NewestTableAliveIsPublished) {
  auto game = std::make_unique<LocaleStrings>();
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());
  auto first = std::make_unique<LocaleStrings>();
  auto second = std::make_unique<LocaleStrings>();
  EXPECT_EQ(LocaleStrings::getSingleton(), second.get());
  first.reset();  // not the published one: nothing changes
  EXPECT_EQ(LocaleStrings::getSingleton(), second.get());
  // With "first" already destroyed, publication must pass over it and return to "game".
  second.reset();
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());
  game.reset();
  EXPECT_EQ(LocaleStrings::getSingleton(), nullptr);
}

}  // namespace
