/*
 * Keeps name and value pairs in a text file and holds none of them in memory between calls. A read
 * parses the whole file into a sorted map; a change parses it, edits the map and writes everything
 * back through writeItems. The file therefore comes out sorted by name, and lines that did not
 * parse are gone after the next write.
 */
#include "platform/social/secure_store.h"

#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/host/files.h"

namespace Vesk::Platform {

namespace {

using Items = std::map<std::string, std::string>;

bool isValidName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> fromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]);
    const int low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "4a", high is 4 and low is 10: 64 | 10 gives 74, the byte 'J'.
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return bytes;
}

std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // char may be signed; without the cast a byte such as 0xE9 could give a negative index.
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

// Lines that do not parse are skipped.
Items readItems(const std::string& path) {
  Items items;
  const auto bytes = readWholeFile(path);
  if (!bytes) return items;
  const std::string text(bytes->begin(), bytes->end());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline is still read; start then lands past the end and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    auto value = fromHex(line.substr(equals + 1));
    // When a name is repeated, its last valid line wins.
    if (isValidName(name) && value) items[name] = std::move(*value);
  }
  return items;
}

bool writeItems(const std::string& path, const Items& items) {
  if (items.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  std::string text;
  // Nothing needs escaping: isValidName keeps "=" and newlines out of names, and hexadecimal has
  // neither.
  for (const auto& [name, value] : items) text += name + "=" + toHex(value) + "\n";
  return writeFileAtomically(path, text.data(), text.size());
}

}  // namespace

SecureStore::SecureStore(std::string path) : filePath(std::move(path)) {}

std::optional<std::string> SecureStore::get(const std::string& name) const {
  Items items = readItems(filePath);
  const auto found = items.find(name);
  if (found == items.end()) return std::nullopt;
  return std::move(found->second);
}

bool SecureStore::set(const std::string& name, const std::string& value) {
  if (!isValidName(name)) return false;
  Items items = readItems(filePath);
  items[name] = value;
  return writeItems(filePath, items);
}

bool SecureStore::remove(const std::string& name) {
  Items items = readItems(filePath);
  // Nothing was erased, so the file is left unwritten.
  if (items.erase(name) == 0) return true;
  return writeItems(filePath, items);
}

}  // namespace Vesk::Platform
