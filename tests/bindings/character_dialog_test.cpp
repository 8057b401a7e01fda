// CharacterDialog and DialogEntry as scripts see them: stepping through a
// conversation, entries borrowed from the table, tables that scripts make and
// delete, and handles that end with the game's table.
#include "world/character_dialog.h"

#include <memory>

#include "bundle_script_fixture.h"
#include "services/spreadsheet.h"

namespace {

// Puts a small game table behind the script's CharacterDialog, from which each test starts afresh.
class DialogScriptTest : public BundleScriptTest {
 protected:
  DialogScriptTest() {
    Vesk::Spreadsheet sheet(12, 675);
    // A row without a key continues the conversation above it: 'k' has three entries, and 'other'
    // starts the next conversation.
    sheet.parse("key\tuser\ticon\tportrait\tEnglish\n"
                "k\tOwl\towl.png\towl_big\tHello\n"
                "\t\t\t\tHow are you?\n"
                "\tFox\t\t\tFine.\n"
                "other\tBat\t\t\tSqueak\n");
    game->load(sheet, "English");
    // Made after the table exists, so that the new Lua state has its unit.
    newState();
  }

  // Initialised before the constructor's body, which loads it. Held by pointer so that a test can
  // end the table while the Lua state lives on.
  std::unique_ptr<CharacterDialog> game = std::make_unique<CharacterDialog>();
};

TEST_F(DialogScriptTest, StepsThroughAConversation) {
  // The cases run in order on one table and share its place in the conversation. startDialog()
  // returns the entry and echoes the key; nextDialog() gives nil after the third entry. An unknown
  // key moves nothing: 'k' was started just before, so the next entry is still its second. In the
  // errors self counts as argument #1, so the key is #2.
  const Case cases[] = {
      {"(function() local e, key = CharacterDialog:getSingleton():startDialog('k') return e.user, e.icon, e.portrait, "
       "e.text, e.imageCode, key end)()",
       "Owl, owl.png, owl_big, Hello, , k"},
      {"CharacterDialog:getSingleton():nextDialog().text", "How are you?"},
      {"CharacterDialog:getSingleton():nextDialog().user", "Fox"},
      {"CharacterDialog:getSingleton():nextDialog()", "nil"},
      {"CharacterDialog:getSingleton():startDialog('k') ~= nil", "true"},
      {"CharacterDialog:getSingleton():startDialog('nobody')", "nil, nobody"},
      {"CharacterDialog:getSingleton():nextDialog().text", "How are you?"},  // the conversation went on
      {"CharacterDialog:getSingleton():startDialog({})",
       "error: error in function 'startDialog'.\n     argument #2 is 'table'; 'string' expected.\n"},
      {"CharacterDialog.nextDialog(nil)", "error: invalid 'self' in function 'nextDialog'"},
      {"DialogEntry.portrait", "error: invalid 'self' in accessing variable 'portrait'"},
  };
  expectAll(cases);
}

TEST_F(DialogScriptTest, EntriesAreTheTablesOwn) {
  // A write from the script lands in the entry C++ reads, as no copy is handed out. Two lookups of
  // one key therefore compare equal.
  ASSERT_EQ(run("CharacterDialog:getSingleton():startDialog('other').text = 'Screech'"), "");
  EXPECT_EQ(game->startDialog("other")->text, "Screech");
  EXPECT_EQ(eval("CharacterDialog:getSingleton():startDialog('other') == "
                 "CharacterDialog:getSingleton():startDialog('other')"),
            "true");
}

TEST_F(DialogScriptTest, ScriptTablesArePublishedUntilDeleted) {
  // The newest table is the singleton until it ends; then the game's own returns. "made" is a
  // global so that later cases can use it after its deletion. "owned" is local and belongs to the
  // collector, which ends it. collectgarbage() returns 0, which is true in Lua, so the part after
  // "and" runs.
  const Case cases[] = {
      {"(function() made = CharacterDialog:new() return CharacterDialog:getSingleton() == made end)()", "true"},
      {"made:startDialog('k')", "nil, k"},
      {"made:nextDialog()", "nil"},
      {"made:delete()", ""},
      {"CharacterDialog:getSingleton():startDialog('k').user", "Owl"},
      {"made:nextDialog()", "error: invalid 'self' in function 'nextDialog'"},
      {"(function() local owned = CharacterDialog() return CharacterDialog:getSingleton() == owned end)()", "true"},
      {"collectgarbage('collect') and CharacterDialog:getSingleton():startDialog('k').user", "Owl"},
  };
  expectAll(cases);
  EXPECT_EQ(CharacterDialog::getSingleton(), game.get());

  testing::internal::CaptureStdout();
  // The refusal is a printed warning and not a script error, so run() returns no message and the
  // table stays published.
  EXPECT_EQ(run("CharacterDialog:getSingleton():delete()"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: CharacterDialog: the game's own table is not deleted by scripts\n");
  EXPECT_EQ(CharacterDialog::getSingleton(), game.get());
}

TEST_F(DialogScriptTest, HandlesEndWithTheGamesTable) {
  ASSERT_EQ(run("dialog = CharacterDialog:getSingleton() line = dialog:startDialog('k')"), "");
  // Destroying the table ends the script's handles to it and to its entries, so using either
  // raises an error and does not reach freed memory.
  game.reset();
  EXPECT_EQ(eval("line.user"), "error: invalid 'self' in accessing variable 'user'");
  EXPECT_EQ(eval("dialog:nextDialog()"), "error: invalid 'self' in function 'nextDialog'");
  EXPECT_EQ(eval("CharacterDialog:getSingleton()"), "nil");
}

}  // namespace
