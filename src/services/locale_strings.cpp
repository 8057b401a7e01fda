/*
 * Turns a spreadsheet into a map from key to text and answers lookups from it. The constructor
 * reads the font setting and subscribes to onLuaLoaded, whose handler registers the script unit;
 * load then picks a column and fills the map that getString searches. Until load has run, every
 * lookup yields the missing-key text.
 */
#include "services/locale_strings.h"

#include "core/log.h"
#include "services/config_file.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/spreadsheet.h"

LocaleStrings::LocaleStrings() {
  Vesk::ConfigFile config("config.txt", true);
  localeFont = config.get("font", std::string("MotoyaLMaru"));
  if (Vesk::EventManager* events = Vesk::EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &LocaleStrings::onLuaLoaded);
  }
}

LocaleStrings::~LocaleStrings() {
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) lua->detachObject(this);
}

void LocaleStrings::onLuaLoaded(void* /*data*/) {
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) {
    lua->registerUnit("locale_strings");
  }
}

bool LocaleStrings::load(const SpreadsheetInterface& table, const std::string& wanted) {
  // Copied because wanted may refer to the language member itself, which the next line overwrites.
  const std::string chosen = wanted;
  language = "English";
  std::string cell;
  for (unsigned column = 1; column < table.getColumnCount(0); ++column) {
    table.getCell(cell, column, 0);
    if (cell.empty() || cell.front() == '*') continue;
    if (cell == chosen) {
      // Stored without the key column: header column 3 gives 2, and the row loop adds the 1 back.
      languageIndex = static_cast<int>(column) - 1;
      language = chosen;
      break;
    }
  }
  std::string key;
  for (unsigned row = 1; row < table.getRowCount(); ++row) {
    table.getCell(key, 0, row);
    if (key.empty()) continue;
    // Creates the entry even when both cells are empty, so such a key does not count as missing.
    std::string& text = texts[key];
    if (!table.getCell(text, static_cast<unsigned>(languageIndex) + 1, row) || text.empty()) {
      table.getCell(text, 1, row);
    }
  }
  return true;
}

const std::string& LocaleStrings::getString(const std::string& key) {
  const auto found = texts.find(key);
  if (found != texts.end()) return found->second;
  missingText = "<<< Missing: " + key + " >>>";
  Vesk::log(Vesk::LOG_DEBUG, "%s\n", missingText.c_str());
  return missingText;
}

std::string LocaleStrings::getLocaleFont(const std::string& font) const {
  return language == "Japanese" ? localeFont : font;
}
