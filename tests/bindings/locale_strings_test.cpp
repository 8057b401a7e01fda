// LocaleStrings as scripts see it: the published table, tables that scripts
// make and delete, and the game's own table, which scripts cannot delete.
#include "services/locale_strings.h"

#include <memory>

#include "bundle_script_fixture.h"
#include "services/spreadsheet.h"

namespace {

// Sets up the game's own table, loaded with one Japanese text and a font from the bundled config,
// and then a script state that can see it.
class StringsScriptTest : public BundleScriptTest {
 protected:
  StringsScriptTest() {
    bundleFile("config.txt", "font Hiragino\n");
    game = std::make_unique<LocaleStrings>();
    Vesk::Spreadsheet sheet(3, 112);
    sheet.parse("key\tEnglish\tJapanese\nhello\tHello\tこんにちは\n");
    game->load(sheet, "Japanese");
    // Must follow the making of the table: a state created while no table exists has no
    // LocaleStrings global, as the last test shows.
    newState();
  }

  std::unique_ptr<LocaleStrings> game;
};

TEST_F(StringsScriptTest, ThePublishedTable) {
  const Case cases[] = {
      {"LocaleStrings:getSingleton():getString('hello')", "こんにちは"},
      {"LocaleStrings:getSingleton():getLocaleFont('conduit_itc')", "Hiragino"},
      {"LocaleStrings:getSingleton():getLanguage()", "Japanese"},
      {"LocaleStrings:getSingleton():getString({})",
       "error: error in function 'getString'.\n     argument #2 is 'table'; 'string' expected.\n"},
      {"LocaleStrings.getLanguage(nil)", "error: invalid 'self' in function 'getLanguage'"},
  };
  expectAll(cases);

  // A missing key is not a script error: the lookup returns a marker text and prints it too. A nil
  // key counts as empty, hence the two spaces in the second marker.
  testing::internal::CaptureStdout();
  const std::string bye = eval("LocaleStrings:getSingleton():getString('bye')");
  const std::string nothing = eval("LocaleStrings:getSingleton():getString(nil)");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: <<< Missing: bye >>>\nDebug: <<< Missing:  >>>\n");
  EXPECT_EQ(bye, "<<< Missing: bye >>>");
  EXPECT_EQ(nothing, "<<< Missing:  >>>");
}

TEST_F(StringsScriptTest, ScriptTablesArePublishedUntilDeleted) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(run("made = LocaleStrings:new()"), "");
  // Making a table publishes it at once in place of the game's.
  EXPECT_NE(LocaleStrings::getSingleton(), game.get());
  // The order matters, because the rows after made:delete() expect the game's table to be back and
  // made to be detached. A new table has no texts loaded, speaks English and returns a font name
  // as given.
  const Case made[] = {
      {"LocaleStrings:getSingleton() == made", "true"},
      {"made:getString('hello')", "<<< Missing: hello >>>"},
      {"made:getLanguage(), made:getLocaleFont('conduit_itc')", "English, conduit_itc"},
      {"made:delete()", ""},
      {"LocaleStrings:getSingleton():getString('hello')", "こんにちは"},
      {"made:getString('hello')", "error: invalid 'self' in function 'getString'"},
      {"made:delete()", "error: invalid 'self' in function 'delete'"},
  };
  expectAll(made);
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());

  // Owned by Lua: collected, the game's table is published again.
  ASSERT_EQ(run("local owned = LocaleStrings() assert(LocaleStrings:getSingleton() == owned)"), "");
  // The local is out of reach by now, but its table stays published until it is collected.
  EXPECT_NE(LocaleStrings::getSingleton(), game.get());
  ASSERT_EQ(run("collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());
  // Held by a global, so only closing the state can release it.
  ASSERT_EQ(run("kept = LocaleStrings:new_local()"), "");
  newState();  // closing the state collects it
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());
  // Ends the capture begun at the top; googletest allows one stdout capture at a time, so leaving
  // it open would break the next test that starts one.
  testing::internal::GetCapturedStdout();
}

TEST_F(StringsScriptTest, TheGamesTableIsNotDeletedByScripts) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run("LocaleStrings:getSingleton():delete()"), "");
  EXPECT_EQ(run("tolua.takeownership(LocaleStrings:getSingleton()) collectgarbage()"), "");
  newState();
  // Exactly two warnings, one for each attempt: closing the state must neither delete the game's
  // table nor print a third.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: LocaleStrings: the game's own table is not deleted by scripts\n"
            "Warning: tolua.takeownership: refused, the engine owns this LocaleStrings\n");
  EXPECT_EQ(LocaleStrings::getSingleton(), game.get());
  EXPECT_EQ(eval("LocaleStrings:getSingleton():getString('hello')"), "こんにちは");
}

TEST_F(StringsScriptTest, EachTableRegistersTheUnit) {
  // With the game's table gone, a new state has no LocaleStrings at all; making another table
  // brings the class back for the state created after it.
  game.reset();
  newState();
  EXPECT_EQ(eval("LocaleStrings"), "nil");
  LocaleStrings again;
  newState();
  EXPECT_EQ(eval("LocaleStrings:getSingleton():getLanguage()"), "English");
}

}  // namespace
