// Vesk.ConfigFile's "get" chain as scripts see it: which form a default picks,
// echoed texts, and the defaults it records.
#include "services/config_file.h"

#include "bundle_script_fixture.h"

namespace {

// Offers one loaded ConfigFile to scripts as the global "config".
class ConfigScriptTest : public BundleScriptTest {
 protected:
  ConfigScriptTest() {
    // The file must be there before load() reads it.
    bundleFile("config.txt", "demo true\ndigit 1\nscene intro\n");
    config.load();
    Vesk::LuaManager::getSingleton()->setGlobalUsertype(&config, "config", "Vesk::ConfigFile");
  }

  Vesk::ConfigFile config{"config.txt", false};
};

TEST_F(ConfigScriptTest, DefaultsChooseTheForm) {
  // A boolean or nil default picks the boolean form, which returns the value and the key. A text
  // or number default picks the text form, which echoes the default as a third result. "1" is not
  // a boolean word, so 'digit' answers with whichever boolean was passed. Leaving the default out
  // is an error, unlike passing nil.
  const Case cases[] = {
      {"config:get('demo', false)", "true, demo"},
      {"config:get('demo', nil)", "true, demo"},  // nil is a boolean default
      {"config:get('demo')", "error: error in function 'get'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
      {"config:get('demo', 'no')", "true, demo, no"},
      {"config:get('digit', false)", "false, digit"},  // a digit is no boolean word
      {"config:get('digit', true)", "true, digit"},
      {"config:get('digit', 5)", "1, digit, 5"},  // numbers take the text form
      {"type(config:get('digit', 5))", "string"},
      {"config:get('scene', 'titlescreen')", "intro, scene, titlescreen"},
      {"config:get(7, 'x')", "x, 7, x"},
      {"config:get('demo', {})",
       "error: error in function 'get'.\n     argument #3 is 'table'; 'number' expected.\n"},
      {"config.get(nil, 'demo', 1)", "error: invalid 'self' in function 'get'"},
      {"Vesk.ConfigFile.get(Vesk.ConfigFile, 'demo', true)",
       "error: error in function 'get'.\n     argument #1 is 'class Vesk::ConfigFile'; 'Vesk::ConfigFile' expected.\n"},
  };
  expectAll(cases);
}

TEST_F(ConfigScriptTest, MissingKeysKeepTheirDefault) {
  // The first default asked for is recorded: 0.5 as the text "0.5", true as "true". Later defaults
  // lose to it, from scripts and from C++ alike, so 'off' and false do not come back.
  EXPECT_EQ(eval("config:get('speed', 0.5)"), "0.5, speed, 0.5");
  EXPECT_EQ(config.get("speed", std::string()), "0.5");
  EXPECT_EQ(eval("config:get('sound', true)"), "true, sound");
  EXPECT_EQ(eval("config:get('sound', 'off')"), "true, sound, off");
  EXPECT_EQ(config.get("sound", false), true);
}

}  // namespace
