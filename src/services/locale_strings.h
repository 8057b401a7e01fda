// The game's table of interface strings in the selected language, read from a
// table whose header row names its language columns (column 0 holds the keys,
// a header cell beginning with "*" is no language, column 1 is the fallback).
// It also picks the font for Japanese text. The newest table alive is the
// published one; scripts can make empty tables of their own, which they may
// delete again. Each table registers the script API into every new Lua state.
// Main thread only; made after the event manager and destroyed before it.
#pragma once

#include <map>
#include <string>

#include "core/connection.h"
#include "core/singleton.h"

class SpreadsheetInterface;

class LocaleStrings : public Vesk::Singleton<LocaleStrings> {
 public:
  // Language "English", no strings; the locale font is "font" of
  // "config.txt", read afresh (default "MotoyaLMaru").
  LocaleStrings();
  // Detaches the scripts' handle on the table.
  virtual ~LocaleStrings();

  // Selects the column of language (English when no header cell names it) and
  // reads every row's text in it, the row's column 1 where that cell is empty.
  // A later row of the same key replaces the earlier text. Always true.
  bool load(const SpreadsheetInterface& table, const std::string& language);

  // The key's text; a missing key gives "<<< Missing: " + key + " >>>" (also
  // logged). Valid while the table lives; a load may change a key's text, and
  // the missing-key text is replaced at the next missing key.
  const std::string& getString(const std::string& key);
  // The locale font when the language is exactly "Japanese", else font.
  std::string getLocaleFont(const std::string& font) const;
  const std::string& getLanguage() const { return language; }

  // Tables made by scripts are the only ones scripts may delete.
  void markMadeByScript() { madeByScript = true; }
  bool isMadeByScript() const { return madeByScript; }

 private:
  void onLuaLoaded(void* data);

  int languageIndex = 0;
  std::map<std::string, std::string> texts;
  std::string missingText;
  std::string language = "English";
  std::string localeFont;
  bool madeByScript = false;
  Vesk::TConnection<LocaleStrings> luaLoadedConnection;
};
