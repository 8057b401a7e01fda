// What reading a save table's text takes, checked against the bundle's own
// reader: whatever the estimate admits reads back within it.
#include "services/table_text.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "lua_manager_fixture.h"
#include "source_folder.h"

namespace {

using Vesk::LuaManager;
using Vesk::tableTextCost;

// A state holding the bundle's table.serialize and table.unserialize.
class TableTextTest : public LuaManagerTest {
 protected:
  // Whether table.unserialize reads the text back into a table in a fresh
  // state whose heap may hold what it held before, and bytes more.
  bool readsBackWithin(const std::string& text, std::size_t bytes) {
    lua->setMemoryBudget(LuaManager::kDefaultMemoryBudget);
    lua->resetState();
    lua->executeString(readDemoBundleFile("scenes/common/tables.lua").c_str(), "tables.lua");
    lua_gc(state(), LUA_GCCOLLECT, 0);
    const std::size_t held = static_cast<std::size_t>(lua_gc(state(), LUA_GCCOUNT, 0) + 1) * 1024;
    lua_getglobal(state(), "table");
    lua_getfield(state(), -1, "unserialize");
    lua_pushlstring(state(), text.data(), text.size());
    lua->setMemoryBudget(held + bytes);
    const bool read = lua_pcall(state(), 1, 1, 0) == 0 && lua_istable(state(), -1);
    lua_settop(state(), 0);
    lua->setMemoryBudget(LuaManager::kDefaultMemoryBudget);
    return read;
  }
};

// The text table.serialize writes for the list of count entries that entry
// makes, the i-th one from i.
std::string list(int count, const std::function<std::string(int)>& entry) {
  std::string text = "{";
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "," : "") + entry(i);
  return text + "}";
}

// The serializer's text of a string of count times the bytes.
std::string longString(std::string_view bytes, int count) {
  std::string literal;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (code < 32 || code == 127) {
      literal += "\\" + std::string(code < 100 ? "0" : "") + (code < 10 ? "0" : "") + std::to_string(code);
    } else {
      literal += c;
    }
  }
  std::string text = "{[1]=\"";
  for (int i = 0; i < count; ++i) text += literal;
  return text + "\"}";
}

// Each shape takes more than the smallest heap, so the budget is the
// estimate's: lists of records, small tables alone and nested, keys in the
// hash part (negative, far apart, strings), strings, and one long string
// whose every byte is an escape, or an eighth of them.
TEST_F(TableTextTest, WhatTheEstimateAdmitsReadsBack) {
  std::string everyByte;
  for (int code = 0; code < 256; ++code) everyByte += static_cast<char>(code);
  const auto n = [](int i) { return std::to_string(i); };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"records", list(70000, [&](int i) {
         return "[" + n(i) + "]={[1]=" + n(i) + ",[2]=\"s" + n(i) + "\",[3]=" + (i % 2 == 0 ? "true" : "false") + "}";
       })},
      {"small tables", list(200000, [&](int i) { return "[" + n(i) + "]={}"; })},
      {"nested tables", list(100000, [&](int i) { return "[" + n(i) + "]={[0]={}}"; })},
      {"negative keys", "{" + list(200000, [&](int i) { return "[-" + n(i) + "]={}"; }).substr(1)},
      {"keys far apart", list(200000, [&](int i) { return "[" + n(i * 1000) + "]=" + n(i); })},
      {"string keys", list(200000, [&](int i) { return "[\"k" + n(i) + "\"]=true"; })},
      {"strings", list(200000, [&](int i) { return "[" + n(i) + "]=\"item " + n(i) + "\""; })},
      {"quotes", longString("\"", 2 << 20)},
      {"control bytes", longString("\1", 2 << 20)},
      {"every byte value", longString(everyByte, 1 << 14)},
  };
  for (const auto& c : cases) {
    const std::size_t estimate = tableTextCost(c.text).readingBytes;
    EXPECT_GT(estimate, LuaManager::kSmallestMemoryBudget) << c.name;
    EXPECT_TRUE(readsBackWithin(c.text, estimate)) << c.name << ": " << estimate << " bytes for " << c.text.size();
  }
}

// Strings as older saves wrote them, a backslash before each line end, read
// back within what the estimate admits, so in memory in proportion to the
// text: 4 MB of "a\n" lines, and 4 MB of line feeds (the reader decoded them
// escape by escape, with two list entries an escape).
TEST_F(TableTextTest, OlderSavesLineEndsReadBackWithinTheEstimate) {
  const auto lines = [](std::string_view line, int count) {
    std::string text = "{[1]=\"";
    for (int i = 0; i < count; ++i) text += line;
    return text + "\"}";
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"lines", lines("a\\\n", 2 << 20)},
      {"line feeds", lines("\\\n", 4 << 20)},
  };
  for (const auto& c : cases) {
    const std::size_t estimate = tableTextCost(c.text).readingBytes;
    EXPECT_GT(estimate, LuaManager::kSmallestMemoryBudget) << c.name;
    EXPECT_TRUE(readsBackWithin(c.text, estimate)) << c.name << ": " << estimate << " bytes for " << c.text.size();
  }
}

}  // namespace
