/*
 * Checks the builder that assembles Lua source text from numbers, quoted strings and names. Pieces
 * are appended in call order and the calls chain, with str() or c_str() giving the joined text. A
 * name takes a different form as a field, a global or a table key.
 */
#include "core/lua_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Vesk::LuaText;

TEST(LuaText, NumbersAsAnOutputStreamWritesAFloat) {
  struct Case { double value; const char* expected; };
  // Six significant digits are the default, so 999999 stays plain while 1000000 turns to an
  // exponent. A NaN loses its sign, but zero and infinity keep theirs.
  const Case cases[] = {
      {1.5, "1.5"}, {100, "100"}, {1000000, "1e+06"}, {123.456789f, "123.457"}, {45, "45"},
      {0, "0"}, {-0.0, "-0"}, {0.00001f, "1e-05"}, {0.0001, "0.0001"}, {2000000, "2e+06"},
      {999999, "999999"}, {-2.5, "-2.5"},
      {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"}, {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LuaText().number(c.value).str(), c.expected) << c.value;
  }
}

TEST(LuaText, NumbersKeepTheRequestedDigits) {
  EXPECT_EQ(LuaText().number(0.1f, 9).str(), "0.100000001");
  // 16777217 is 2^24 + 1, which a float cannot hold, so this fails if the value is narrowed on its
  // way.
  EXPECT_EQ(LuaText().number(16777217.0, 14).str(), "16777217");
  EXPECT_EQ(LuaText().number(1.25, 0).str(), "1");  // kept to at least one digit
}

TEST(LuaText, StringsAreQuotedAndEscaped) {
  EXPECT_EQ(LuaText().quoted("plain").str(), "\"plain\"");
  EXPECT_EQ(LuaText().quoted("a\"b\\c\nd").str(), "\"a\\\"b\\\\c\\nd\"");
  // Lua reads up to three digits after a backslash, so the zero byte needs all three: a short \0
  // before the 1 would be read as \01. The explicit length keeps the text from ending at that
  // byte.
  EXPECT_EQ(LuaText().quoted(std::string("x\0" "1\r\t", 5)).str(), "\"x\\0001\\013\\009\"");
  EXPECT_EQ(LuaText().quoted("\xc3\xa9t\xc3\xa9").str(), "\"\xc3\xa9t\xc3\xa9\"");  // UTF-8 kept
  EXPECT_EQ(LuaText().quoted("]]--").str(), "\"]]--\"");
}

TEST(LuaText, NamesAreFieldsOrQuotedKeys) {
  struct Case { const char* name; const char* field; const char* global; const char* key; };
  // Only an identifier that is not a Lua keyword is written bare; "end" and the empty name need
  // the quoted form, and a global then goes through _G.
  const Case cases[] = {
      {"rubber", ".rubber", "rubber", "rubber"},
      {"_x9", "._x9", "_x9", "_x9"},
      {"door 2", "[\"door 2\"]", "_G[\"door 2\"]", "[\"door 2\"]"},
      {"9lives", "[\"9lives\"]", "_G[\"9lives\"]", "[\"9lives\"]"},
      {"end", "[\"end\"]", "_G[\"end\"]", "[\"end\"]"},
      {"a.b", "[\"a.b\"]", "_G[\"a.b\"]", "[\"a.b\"]"},
      {"x\"]=1--", "[\"x\\\"]=1--\"]", "_G[\"x\\\"]=1--\"]", "[\"x\\\"]=1--\"]"},
      {"", "[\"\"]", "_G[\"\"]", "[\"\"]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LuaText().field(c.name).str(), c.field) << c.name;
    EXPECT_EQ(LuaText().global(c.name).str(), c.global) << c.name;
    EXPECT_EQ(LuaText().key(c.name).str(), c.key) << c.name;
  }
}

TEST(LuaText, PiecesJoinInOrder) {
  LuaText text("scene");
  text.field("rubber").field("angle").code("=").number(123.456789f);
  EXPECT_EQ(text.str(), "scene.rubber.angle=123.457");
  EXPECT_STREQ(text.c_str(), "scene.rubber.angle=123.457");
}

}  // namespace
