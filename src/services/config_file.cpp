/*
 * Holds a table of settings parsed from one file and answers typed lookups from it. load rebuilds
 * the table together with the set of keys the file gave; a getter passes through reloadIfDue and
 * find, and enters a missing key in the table but not in that set. A reload therefore forgets the
 * stored defaults.
 */
#include "services/config_file.h"

#include <locale>
#include <sstream>
#include <string_view>
#include <utility>

#include "services/file_system.h"
#include "services/time_manager.h"

namespace Vesk {

namespace {

std::string_view firstWord(std::string_view value) {
  constexpr std::string_view kSeparators = " \t\r\n";
  const std::size_t start = value.find_first_not_of(kSeparators);
  if (start == std::string_view::npos) return {};
  const std::size_t end = value.find_first_of(kSeparators, start);
  return value.substr(start, end == std::string_view::npos ? end : end - start);
}

// Splits one line into its key and value; false for a comment.
bool parseLine(std::string_view line, std::string_view& key, std::string_view& value) {
  // The line "speed = 1.5 fast" gives the key "speed" and the value "1.5"; whatever follows the
  // value is ignored.
  std::size_t at = 0;
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t keyStart = at;
  while (at < line.size() && line[at] != ' ' && line[at] != '=') ++at;
  key = line.substr(keyStart, at - keyStart);
  if (key.size() >= 2 && key.starts_with("//")) return false;
  while (at < line.size() && (line[at] == ' ' || line[at] == '=')) ++at;
  const std::size_t valueStart = at;
  while (at < line.size() && line[at] != ' ') ++at;
  // Only a space ends the value, so a tab or the CR of a CRLF line stays in it. The text and bool
  // getters cut it off with firstWord, and the number reader stops at it.
  value = line.substr(valueStart, at - valueStart);
  return true;
}

}  // namespace

ConfigFile::ConfigFile(std::string filePath, bool loadNow) : path(std::move(filePath)) {
  if (loadNow) load();
}

void ConfigFile::load() {
  values.clear();
  // Noted before the file is looked up, so a missing file restarts the reload period too.
  if (const TimeManager* time = TimeManager::getSingleton()) lastLoadTime = time->getAbsoluteTimeInSeconds();
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  const t_FileEntry* entry = files != nullptr ? files->loadResource(path.c_str(), false) : nullptr;
  fileFound = entry != nullptr;
  keysOfTheFile.clear();
  if (entry == nullptr) return;
  // The text ends at the first NUL; every entry has one after its bytes.
  parse(std::string(reinterpret_cast<const char*>(entry->data)));
}

void ConfigFile::parse(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string_view key;
    std::string_view value;
    if (line.empty() || !parseLine(line, key, value)) continue;
    // The key is looked up as a view first, so a repeated key builds no strings for the table and
    // leaves the first value alone.
    if (values.find(key) == values.end()) values.emplace(key, value);
    keysOfTheFile.emplace(key);
  }
}

bool ConfigFile::has(const std::string& key) const { return keysOfTheFile.find(key) != keysOfTheFile.end(); }

void ConfigFile::reloadIfDue() {
  const TimeManager* time = TimeManager::getSingleton();
  // With a last load at 10 and a period of 5, a time of 15 loads again, since 15 > 15 is false.
  if (time != nullptr && !(lastLoadTime + reloadPeriod > time->getAbsoluteTimeInSeconds())) load();
}

const std::string* ConfigFile::find(const std::string& key) const {
  const auto found = values.find(key);
  return found != values.end() ? &found->second : nullptr;
}

float ConfigFile::get(const std::string& key, float defaultValue) {
  // Has to come before find: a reload clears the table, and a pointer found earlier would dangle.
  reloadIfDue();
  const std::string* value = find(key);
  if (value == nullptr) {
    std::ostringstream written;
    // The classic locale keeps "." as the decimal point whatever the global locale is, so the text
    // stored here reads back in the same form.
    written.imbue(std::locale::classic());
    written << defaultValue;
    values.emplace(key, written.str());
    changed = true;
    return defaultValue;
  }
  std::istringstream reader(*value);
  reader.imbue(std::locale::classic());
  float number = 0.0f;
  return reader >> number ? number : defaultValue;
}

std::string ConfigFile::get(const std::string& key, const std::string& defaultValue) {
  reloadIfDue();
  const std::string* value = find(key);
  if (value == nullptr) {
    values.emplace(key, defaultValue);
    changed = true;
    return defaultValue;
  }
  const std::string_view word = firstWord(*value);
  return word.empty() ? defaultValue : std::string(word);
}

std::string ConfigFile::get(const std::string& key, const char* defaultValue) {
  // A null default counts as empty text. The explicit std::string picks the overload above;
  // passing the pointer on would call this one again.
  return get(key, std::string(defaultValue != nullptr ? defaultValue : ""));
}

bool ConfigFile::get(const std::string& key, bool defaultValue) {
  reloadIfDue();
  const std::string* value = find(key);
  if (value == nullptr) {
    values.emplace(key, defaultValue ? "true" : "false");
    changed = true;
    return defaultValue;
  }
  // The comparison is exact, so "True" or "1" gives the default.
  const std::string_view word = firstWord(*value);
  if (word == "true") return true;
  if (word == "false") return false;
  return defaultValue;
}

}  // namespace Vesk
