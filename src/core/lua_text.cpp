/*
 * Builds Lua source by appending to one string; the appending methods return the object, so calls
 * chain. Names meet in key, which picks the bare or the bracketed form, while field and global add
 * only what must stand before it. All three ask isIdentifier, so the dot or _G always matches the
 * form that key then writes.
 */
#include "core/lua_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Vesk {

namespace {

constexpr std::array<std::string_view, 21> kReservedWords{
    "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
    "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};

// Plain ASCII ranges keep the answer independent of the locale, and bytes from 0x80 up are not
// letters.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

LuaText& LuaText::code(std::string_view piece) {
  text.append(piece);
  return *this;
}

LuaText& LuaText::quoted(std::string_view value) {
  text.push_back('"');
  for (const char c : value) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass the < 0x20 test below,
    // so UTF-8 text would be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text.push_back('\\');
      text.push_back(c);
    } else if (c == '\n') {
      text.append("\\n");
    } else if (byte < 0x20 || byte == 0x7F) {
      // Three digits, so a digit that follows cannot join the escape.
      const char escape[] = {'\\', static_cast<char>('0' + byte / 100),
                             static_cast<char>('0' + byte / 10 % 10), static_cast<char>('0' + byte % 10)};
      // The array has no terminator, so its length is passed: byte 7 becomes \007.
      text.append(escape, sizeof escape);
    } else {
      text.push_back(c);
    }
  }
  text.push_back('"');
  return *this;
}

LuaText& LuaText::field(std::string_view name) {
  if (isIdentifier(name)) text.push_back('.');
  return key(name);
}

LuaText& LuaText::key(std::string_view name) {
  if (isIdentifier(name)) {
    text.append(name);
  } else {
    text.push_back('[');
    quoted(name);
    text.push_back(']');
  }
  return *this;
}

LuaText& LuaText::global(std::string_view name) {
  if (!isIdentifier(name)) text.append("_G");
  return key(name);
}

LuaText& LuaText::number(double value, int significantDigits) {
  if (std::isnan(value)) {
    text.append("nan");
    return *this;
  }
  if (std::isinf(value)) {
    text.append(value < 0 ? "-inf" : "inf");
    return *this;
  }
  // At 17 digits the longest text is 24 characters (sign, digits, point, e-308), so the buffer of
  // 40 always suffices and the conversion's error code needs no check.
  const int digits = std::clamp(significantDigits, 1, 17);
  char buffer[40];
  // to_chars ignores the locale; its general format is printf's %g.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  text.append(buffer, result.ptr);
  return *this;
}

// Lua would read the bare inf that number writes as a variable's name, hence the divisions.
LuaText& LuaText::numberExpression(double value, int significantDigits) {
  if (std::isnan(value)) return code("0/0");
  if (std::isinf(value)) return code(value < 0 ? "-1/0" : "1/0");
  return number(value, significantDigits);
}

bool LuaText::isIdentifier(std::string_view name) {
  // The empty test must come first, because front() on an empty view is undefined.
  if (name.empty() || !isLetter(name.front())) return false;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return isLetter(c) || isDigit(c); })) return false;
  return std::find(kReservedWords.begin(), kReservedWords.end(), name) == kReservedWords.end();
}

}  // namespace Vesk
