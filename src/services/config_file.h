// Key and value settings read from a text file of the bundle ("config.txt"):
// one setting a line, the key and its value separated by blanks or "=", "//"
// lines are comments, and the first occurrence of a key wins. Getters fall back
// to the caller's default and keep it in the table, so a later read of the same
// key (of any type) finds it. The file is never written.
#pragma once

#include <limits>
#include <map>
#include <set>
#include <string>

namespace Vesk {

class ConfigFile {
 public:
  // path: the file's name inside the bundle. loadNow: load at once.
  ConfigFile(std::string path, bool loadNow);

  // Reads the file through the file-system driver's cache and parses it,
  // replacing the table; a missing file (or no driver) leaves it empty.
  void load();
  // Whether the last load found the file.
  bool isFound() const { return fileFound; }
  // Whether the file gave the key (a getter's stored default does not count
  // until the next load).
  bool has(const std::string& key) const;

  // Each getter first reloads the file when due (reloadIfDue); a missing key
  // stores the default as text and sets the changed flag.
  // The value read as a decimal number; the default when it does not start
  // with one.
  float get(const std::string& key, float defaultValue);
  // The value's first word (blanks, tabs, CR and LF separate words); the
  // default when it has none.
  std::string get(const std::string& key, const std::string& defaultValue);
  // Keeps a text default from converting to bool.
  std::string get(const std::string& key, const char* defaultValue);
  // true for the first word "true", false for "false", else the default.
  bool get(const std::string& key, bool defaultValue);

  // Loads again when a time manager exists and the last load time plus the
  // reload period is not after its absolute seconds; with the period of
  // +infinity that every file has, that time never comes.
  void reloadIfDue();
  // A getter has stored a default for a missing key since construction.
  bool hasChanged() const { return changed; }

 private:
  void parse(const std::string& text);
  // Borrowed from the table; null when the key is missing.
  const std::string* find(const std::string& key) const;

  std::string path;
  std::map<std::string, std::string, std::less<>> values;
  float reloadPeriod = std::numeric_limits<float>::infinity();  // s
  bool fileFound = false;
  std::set<std::string, std::less<>> keysOfTheFile;
  float lastLoadTime = 0.0f;  // the time manager's absolute seconds at the last load
  bool changed = false;
};

}  // namespace Vesk
