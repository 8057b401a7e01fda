// The game's dialogue table: lines of the characters by key, read from a table
// whose header row names its language columns from column 4 on. A key's
// continuation lines (rows with an empty key) are stored under the key
// followed by "__1", "__2" and so on; scripts start a conversation by its key
// and step through its lines. The newest table alive is the published one;
// scripts can make empty tables of their own, which they may delete again.
// Each table registers the script API into every new Lua state. Main thread
// only; made after the event manager and destroyed before it.
#pragma once

#include <map>
#include <string>

#include "core/connection.h"
#include "core/singleton.h"

class SpreadsheetInterface;

// One line of dialogue; owned by its table.
struct DialogEntry {
  std::string user;
  std::string icon;
  std::string portrait;
  std::string text;
  std::string imageCode;
};

class CharacterDialog : public Vesk::Singleton<CharacterDialog> {
 public:
  CharacterDialog();
  // Detaches the scripts' handles on the table and its entries.
  virtual ~CharacterDialog();

  // Selects the text column of language (the last header cell from column 4
  // on that names it; column 4 when none does) and reads every row after the
  // header: key (column 0), speaker (1) and icon (2), which a continuation
  // line with empty cells takes from the line before, portrait (3), text (the
  // selected column, else column 4) and image code (9). Always true.
  bool load(const SpreadsheetInterface& table, const std::string& language);

  // The entry of that key, which becomes the current conversation with its
  // counter at 0; null, with the conversation unchanged, for a missing key.
  // Borrowed: valid while the table lives.
  DialogEntry* startDialog(const std::string& key);
  // Counter + 1, then the entry of the current key + "__" + the counter, or
  // null when there is none (the counter stays raised). Borrowed as above.
  DialogEntry* nextDialog();

  // Tables made by scripts are the only ones scripts may delete.
  void markMadeByScript() { madeByScript = true; }
  bool isMadeByScript() const { return madeByScript; }

 private:
  void onLuaLoaded(void* data);

  int languageIndex = 0;
  std::map<std::string, DialogEntry> entries;
  std::string currentKey;
  int counter = 0;
  bool madeByScript = false;
  Vesk::TConnection<CharacterDialog> luaLoadedConnection;
};
