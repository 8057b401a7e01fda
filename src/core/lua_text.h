// The one builder of Lua source that the engine writes itself (entity tables,
// script variables, point bindings, saved tables): code pieces as they stand,
// strings quoted and escaped, names as fields or globals (plain identifiers
// as they are, anything else through a quoted key), and numbers in the C
// locale with fixed formats. NaN is always written "nan" (a Lua global that is
// normally nil), never "-nan".
#pragma once

#include <string>
#include <string_view>

namespace Vesk {

class LuaText {
 public:
  LuaText() = default;
  explicit LuaText(std::string_view code) : text(code) {}

  // Appends Lua code as it stands.
  LuaText& code(std::string_view piece);
  // Appends a Lua string literal holding the bytes of value: double-quoted,
  // with backslash, quote and control bytes escaped.
  LuaText& quoted(std::string_view value);
  // Appends a field access: ".name" for a plain identifier, else ["name"].
  LuaText& field(std::string_view name);
  // Appends a table constructor's key: "name" for a plain identifier, else
  // ["name"] (the "=" that follows is the caller's).
  LuaText& key(std::string_view name);
  // Appends a global variable: the name for a plain identifier, else
  // _G["name"].
  LuaText& global(std::string_view name);
  // Appends a number as printf's "%.<digits>g" writes it in the C locale
  // (digits 6 is how an output stream writes a float: 1.5, 100, 1e+06, -0);
  // infinities are "inf" and "-inf", NaN is "nan". digits is kept in 1..17.
  LuaText& number(double value, int significantDigits = 6);
  // The same, but infinities and NaN as expressions Lua reads back as such:
  // "1/0", "-1/0" and "0/0".
  LuaText& numberExpression(double value, int significantDigits = 6);

  const std::string& str() const { return text; }
  const char* c_str() const { return text.c_str(); }

  // A name that Lua accepts after a dot: letters, digits and underscores, not
  // starting with a digit, and not a reserved word.
  static bool isIdentifier(std::string_view name);

 private:
  std::string text;
};

}  // namespace Vesk
