/*
 * Checks how configuration text is split into keys and values, and when a getter falls back on its
 * default. The fixture's withText writes a text into a temporary bundle and builds a ConfigFile
 * over it, which reads it through the file-system driver. A default given for a missing key stays
 * in the configuration and answers later calls, so the order of the calls inside a test matters.
 */
#include "services/config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "config_fixture.h"

namespace {

using Vesk::ConfigFile;

TEST_F(Config, LinesGiveKeysAndValues) {
  struct Case { const char* text; const char* key; const char* expected; };
  // Spaces and equals signs part the key from the value, a tab does not, and the value ends at the
  // next space. Of two lines with the same key the first wins, and a single slash is part of the
  // key.
  const Case cases[] = {
      {"width 320", "width", "320"},
      {"width=320", "width", "320"},
      {"width = = 320", "width", "320"},
      {"width     320", "width", "320"},
      {"   width 320", "width", "320"},
      {"scene intro second", "scene", "intro"},
      {"language English\nlanguage Japanese", "language", "English"},
      {"language Japanese\n\n", "language", "Japanese"},
      {"//\nwidth 1", "width", "1"},
      {"// width 1\nwidth 2", "width", "2"},
      {"//width 1", "width", "-"},
      {"//width 1", "//width", "-"},
      {"/width 5", "/width", "5"},
      {"width", "width", "-"},
      {"width =  ", "width", "-"},
      {"width\t320", "width", "-"},
      {"width 320\r\nheight 480\r\n", "height", "480"},
  };
  for (const Case& c : cases) {
    ConfigFile config = withText(c.text);
    EXPECT_EQ(config.get(c.key, "-"), c.expected) << '"' << c.text << "\" key " << c.key;
  }
}

TEST_F(Config, TypedGettersReadTheValue) {
  ConfigFile config = withText(
      "width 320.5\r\nheight 12abc\nname abc\nempty\non true\r\noff false\nloud TRUE\nyes 1\n");
  EXPECT_EQ(config.get("width", 1.0f), 320.5f);
  EXPECT_EQ(config.get("height", 1.0f), 12.0f);
  EXPECT_EQ(config.get("name", 1.0f), 1.0f);
  EXPECT_EQ(config.get("empty", 1.0f), 1.0f);
  // This key stands in the file without a value, so the float default of the call before was not
  // kept as its text.
  EXPECT_EQ(config.get("empty", std::string("fallback")), "fallback");
  EXPECT_TRUE(config.get("on", false));
  EXPECT_FALSE(config.get("off", true));
  EXPECT_TRUE(config.get("loud", true));
  EXPECT_FALSE(config.get("yes", false));
  EXPECT_FALSE(config.get("empty", false));
  EXPECT_EQ(config.get("on", std::string("x")), "true");
}

TEST_F(Config, MissingKeysKeepTheirDefaultAsText) {
  ConfigFile config = withText("scene intro\n");
  EXPECT_EQ(config.get("soundHeightOffset", 2.5f), 2.5f);
  EXPECT_EQ(config.get("soundHeightOffset", "-"), "2.5");
  // The 2.5 kept by the first call wins over this default.
  EXPECT_EQ(config.get("soundHeightOffset", 9.0f), 2.5f);
  EXPECT_EQ(config.get("width", 320.0f), 320.0f);
  EXPECT_EQ(config.get("width", "-"), "320");
  EXPECT_TRUE(config.get("editor", true));
  EXPECT_EQ(config.get("editor", "-"), "true");
  EXPECT_TRUE(config.get("editor", false));
  EXPECT_EQ(config.get("font", "Motoya LMaru"), "Motoya LMaru");
  // The first call returned its default whole; the kept text now ends at its space.
  EXPECT_EQ(config.get("font", "-"), "Motoya");
  EXPECT_EQ(config.get("font", 3.0f), 3.0f);
  EXPECT_EQ(config.get("scene", "titlescreen"), "intro");
}

TEST_F(Config, MissingFileGivesDefaultsAndLoadWaitsWhenAsked) {
  ConfigFile missing("config.txt", true);
  EXPECT_EQ(missing.get("scene", "titlescreen"), "titlescreen");

  ConfigFile later("config.txt", false);
  bundleFile("config.txt", "scene intro\n");
  files->releaseAll();
  later.load();
  EXPECT_EQ(later.get("scene", "titlescreen"), "intro");

  // config.txt exists by now, so the default below comes from the lack of a driver.
  Vesk::DriverFileSystem::shutdown();
  ConfigFile noDriver("config.txt", true);
  EXPECT_EQ(noDriver.get("scene", "titlescreen"), "titlescreen");
}

}  // namespace
