/*
 * Fills a map of dialogue lines from a table and walks one conversation at a time. Loading builds
 * the numbered keys of continuation lines, and stepping rebuilds the same keys from the current
 * key and a counter, so both must form them alike.
 */
#include "world/character_dialog.h"

#include <limits>
#include <utility>

#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/spreadsheet.h"

CharacterDialog::CharacterDialog() {
  if (Vesk::EventManager* events = Vesk::EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &CharacterDialog::onLuaLoaded);
  }
}

CharacterDialog::~CharacterDialog() {
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) {
    for (const auto& [key, entry] : entries) lua->detachObject(&entry);
    lua->detachObject(this);
  }
}

void CharacterDialog::onLuaLoaded(void* /*data*/) {
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) {
    lua->registerUnit("character_dialog");
  }
}

bool CharacterDialog::load(const SpreadsheetInterface& table, const std::string& language) {
  std::string cell;
  if (table.getColumnCount(0) >= 5) {
    for (unsigned column = 4; column < table.getColumnCount(0); ++column) {
      table.getCell(cell, column, 0);
      if (cell.empty() || cell.front() == '*') continue;
      // Stored relative to column 4: a match in column 6 gives 2, and the text lookup adds the 4
      // back.
      if (cell == language) languageIndex = static_cast<int>(column) - 4;
    }
  }
  std::string baseKey;
  std::string speaker;
  std::string icon;
  int continuation = 1;
  for (unsigned row = 1; row < table.getRowCount(); ++row) {
    std::string key;
    table.getCell(key, 0, row);
    const bool continues = key.empty();
    if (continues) {
      // Rows keyed "greet", empty, empty become "greet", "greet__1" and "greet__2"; the next
      // filled key starts again at 1.
      key = baseKey + "__" + std::to_string(continuation);
      ++continuation;
    } else {
      baseKey = key;
      continuation = 1;
    }
    DialogEntry entry;
    table.getCell(entry.user, 1, row);
    if (continues && entry.user.empty()) {
      entry.user = speaker;
    } else {
      // A row with its own key replaces the remembered speaker even with an empty one, so nothing
      // carries over between conversations.
      speaker = entry.user;
    }
    table.getCell(entry.icon, 2, row);
    if (continues && entry.icon.empty()) {
      entry.icon = icon;
    } else {
      icon = entry.icon;
    }
    table.getCell(entry.portrait, 3, row);
    if (!table.getCell(entry.text, static_cast<unsigned>(languageIndex) + 4, row) || entry.text.empty()) {
      table.getCell(entry.text, 4, row);
    }
    table.getCell(entry.imageCode, 9, row);
    // A repeated key overwrites the earlier entry in its map node, so pointers to that entry stay
    // valid but show the new line.
    entries[key] = std::move(entry);
  }
  return true;
}

DialogEntry* CharacterDialog::startDialog(const std::string& key) {
  const auto found = entries.find(key);
  if (found == entries.end()) return nullptr;
  currentKey = key;
  counter = 0;
  return &found->second;
}

DialogEntry* CharacterDialog::nextDialog() {
  // The counter stops at the largest int, since raising it further would overflow. After a start
  // it goes from 0 to 1, which matches the first continuation line.
  if (counter < std::numeric_limits<int>::max()) ++counter;
  const auto found = entries.find(currentKey + "__" + std::to_string(counter));
  return found != entries.end() ? &found->second : nullptr;
}
