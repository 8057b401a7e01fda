#include "services/lua_manager.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/host.h"
#include "services/file_system.h"
#include "lua_manager_fixture.h"

namespace {

using Vesk::LuaManager;
using namespace std::string_literals;

TEST_F(LuaManagerTest, FreshStateHasEveryLibraryAndTheCollectorSettings) {
  lua->executeString("x = 1");
  ASSERT_EQ(lua->resetState(), 0);
  EXPECT_EQ(global("x"), "nil");
  lua->executeString(
      "libs = tostring(string ~= nil and table ~= nil and math ~= nil and io ~= nil and os ~= nil and debug ~= nil "
      "and package ~= nil and coroutine ~= nil)");
  EXPECT_EQ(global("libs"), "true");
  // Setting a collector parameter returns the previous value.
  EXPECT_EQ(lua_gc(state(), LUA_GCSETPAUSE, 200), 120);
  EXPECT_EQ(lua_gc(state(), LUA_GCSETSTEPMUL, 200), 1000000);
  EXPECT_GT(lua->getMemoryUsage(), 0);
}

TEST_F(LuaManagerTest, ErrorsAreLoggedVerbatimWithATracebackAndTheStackIsKept) {
  const int top = lua_gettop(state());
  EXPECT_EQ(logged([&] { lua->executeString("x = ", "broken"); }),
            "Error: [string \"broken\"]:1: unexpected symbol near '<eof>'\n");
  const std::string failed = logged([&] { lua->executeString("error('100% bad')"); });
  EXPECT_EQ(failed.rfind("Error: [string \"line\"]:1: 100% bad\nstack traceback:\n", 0), 0u) << failed;
  EXPECT_EQ(failed.back(), '\n');
  EXPECT_EQ(lua_gettop(state()), top);

  lua->executeString("debug = nil");
  EXPECT_EQ(logged([&] { lua->executeString("error('plain')"); }), "Error: [string \"line\"]:1: plain\n");
  EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(LuaManagerTest, ScriptsRunTextThroughTheManager) {
  lua->executeString("Vesk.LuaManager:getSingleton():executeString('y = 2') z = 3");
  EXPECT_EQ(global("y"), "2");
  EXPECT_EQ(global("z"), "3");
  // An error inside the text is logged there and the calling script goes on.
  const std::string out = logged([&] { lua->executeString("Vesk.LuaManager:getSingleton():executeString('x = ') w = 4"); });
  EXPECT_EQ(out, "Error: [string \"line\"]:1: unexpected symbol near '<eof>'\n");
  EXPECT_EQ(global("w"), "4");
  lua->executeString("Vesk.LuaManager:getSingleton():executeString(nil) v = 5");
  EXPECT_EQ(global("v"), "5");
  const std::string wrong = logged([&] { lua->executeString("Vesk.LuaManager.executeString('y = 1')", "c"); });
  EXPECT_EQ(wrong.rfind("Error: [string \"c\"]:1: error in function 'executeString'.\n", 0), 0u) << wrong;
}

// Turns a chunk of this build (8-byte numbers) into the form of a build with
// 4-byte float numbers: the header's number size becomes 4 and every number
// constant is narrowed to a float.
class ChunkNarrower {
 public:
  explicit ChunkNarrower(const std::string& chunk) : in(chunk) {}

  std::string narrow() {
    out = in.substr(0, 12);
    out[10] = 4;
    at = 12;
    function();
    return out;
  }

 private:
  void copy(size_t n) {
    out.append(in, at, n);
    at += n;
  }
  int32_t copyInt() {
    int32_t v = 0;
    std::memcpy(&v, in.data() + at, 4);
    copy(4);
    return v;
  }
  void copyString() {
    uint64_t size = 0;
    std::memcpy(&size, in.data() + at, 8);
    copy(8 + size);
  }
  void function() {
    copyString();
    copy(12);
    copy(copyInt() * 4u);
    for (int32_t i = copyInt(); i > 0; --i) {
      const char type = in[at];
      copy(1);
      if (type == LUA_TBOOLEAN) copy(1);
      if (type == LUA_TSTRING) copyString();
      if (type == LUA_TNUMBER) {
        double wide = 0;
        std::memcpy(&wide, in.data() + at, 8);
        at += 8;
        const float narrow = static_cast<float>(wide);
        out.append(reinterpret_cast<const char*>(&narrow), 4);
      }
    }
    for (int32_t i = copyInt(); i > 0; --i) function();
    copy(copyInt() * 4u);
    for (int32_t i = copyInt(); i > 0; --i) {
      copyString();
      copy(8);
    }
    for (int32_t i = copyInt(); i > 0; --i) copyString();
  }

  const std::string& in;
  std::string out;
  size_t at = 0;
};

TEST_F(LuaManagerTest, PrecompiledChunksOfBothNumberSizesLoad) {
  // A chunk with number constants, strings, booleans and a nested function.
  lua->executeString(
      "local f = function() local function inner() return 0.1, 3, -2.5e10 end "
      "result = table.concat({inner()}, ' ') .. ' ' .. tostring(true) .. ' text' end "
      "chunk = string.dump(f)");
  lua_getglobal(state(), "chunk");
  size_t size = 0;
  const char* bytes = lua_tolstring(state(), -1, &size);
  const std::string wide(bytes, size);
  lua_pop(state(), 1);

  lua->executeBuffer(wide.data(), wide.size(), "wide");
  EXPECT_EQ(global("result"), "0.1 3 -25000000000 true text");

  const std::string narrow = ChunkNarrower(wide).narrow();
  ASSERT_EQ(narrow.size(), wide.size() - 3 * 4);
  lua->executeString("result = nil");
  lua->executeBuffer(narrow.data(), narrow.size(), "narrow");
  // The constants are the floats the original build held.
  EXPECT_EQ(global("result"), "0.10000000149012 3 -24999999488 true text");

  // A cut chunk is refused with an error naming it, every length checked.
  const int top = lua_gettop(state());
  for (size_t cut : {size_t{13}, narrow.size() / 2, narrow.size() - 1}) {
    EXPECT_EQ(logged([&] { lua->executeBuffer(narrow.data(), cut, "cut"); }),
              "Error: cut: unexpected end in precompiled chunk\n")
        << cut;
  }
  EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(LuaManagerTest, UndefinedFunctionIsSkippedSilently) {
  const int top = lua_gettop(state());
  EXPECT_EQ(logged([&] { lua->callFunction("nobodyDefinedThis", "ss", "a", "b"); }), "");
  EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(LuaManagerTest, FailingFunctionLogsOneLineAndKeepsTheStack) {
  lua->executeString("debug = nil function fails(a) error('bad ' .. a, 0) end function notAFunction() end notAFunction = 5");
  const int top = lua_gettop(state());
  int result = 7;
  EXPECT_EQ(logged([&] { lua->callFunction("fails", "s>i", "news", &result); }), "Error: Lua Funct: fails msg: bad news\n");
  EXPECT_EQ(result, 7);
  EXPECT_EQ(logged([&] { lua->callFunction("notAFunction", nullptr); }),
            "Error: Lua Funct: notAFunction msg: attempt to call a number value\n");
  EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(LuaManagerTest, CallsIntoAStrictGlobalsStateAreReportedNotPanics) {
  // Reading or writing an undeclared global raises, as strict-globals scripts
  // make it; the engine's own lookups and writes come back as logged errors.
  lua->executeString(
      "setmetatable(_G, {__index = function(_, name) error('undeclared global ' .. name, 2) end, "
      "__newindex = function(_, name) error('assigned undeclared global ' .. name, 2) end})");
  struct Case {
    std::function<void()> call;
    const char* logged;
  };
  const Case cases[] = {
      {[&] { lua->callFunction("getStats", nullptr); }, "Error: Lua Funct: getStats msg: undeclared global getStats\n"},
      {[&] { lua->setGlobalNumber("screenWidth", 320.0f); },
       "Error: LuaManager: setting the global \"screenWidth\" failed: assigned undeclared global screenWidth\n"},
      {[&] { lua->setGlobalUsertype(lua, "manager", "Vesk::LuaManager"); },
       "Error: LuaManager: setting the global \"manager\" failed: assigned undeclared global manager\n"},
      {[&] { lua->setTableField("scene", "door", nullptr, "Vesk::Entity"); },
       "Error: LuaManager: setting a field of the table \"scene\" failed: undeclared global scene\n"},
  };
  const int top = lua_gettop(state());
  for (const Case& c : cases) {
    EXPECT_EQ(logged(c.call), c.logged);
    EXPECT_EQ(lua_gettop(state()), top);
  }
  lua->executeString("rawset(_G, 'alive', 1 + 1)");
  EXPECT_EQ(global("alive"), "2");
}

TEST_F(LuaManagerTest, AScriptPastTheMemoryBudgetMeetsNotEnoughMemory) {
  lua->setMemoryBudget(LuaManager::kSmallestMemoryBudget);
  const std::string failed = logged([&] { lua->executeString("local s = 'x' for i = 1, 40 do s = s .. s end"); });
  EXPECT_EQ(failed.rfind("Error: not enough memory", 0), 0u) << failed;
  lua->executeString("collectgarbage('collect') after = 1 + 1");
  EXPECT_EQ(global("after"), "2");  // the state goes on
  EXPECT_LT(lua->getMemoryUsage(), 4 * 1024);  // kilobytes: the string is gone
}

// A script that filled the heap to its budget with what then became garbage
// (the collector's next threshold lies past the budget, so no allocation
// would ever start a collection again): the heap is collected when the call
// ends, and every later call, of any kind, runs.
TEST_F(LuaManagerTest, AHeapFilledToItsBudgetIsCollectedWhenTheCallEnds) {
  lua->setMemoryBudget(LuaManager::kSmallestMemoryBudget);
  lua->executeString("function fill() local hog = {} while true do hog[#hog + 1] = {} end end");
  const struct {
    const char* name;
    std::function<void()> fill;
  } cases[] = {
      {"chunk", [&] { lua->executeString("pcall(fill)"); }},
      {"function", [&] { lua->callFunction("fill", ""); }},
      {"chunk that ends in the error", [&] { lua->executeString("fill()"); }},
  };
  for (const auto& c : cases) {
    const std::string filled = logged(c.fill);
    EXPECT_EQ(logged([&] { lua->executeString("after = 'ran'"); }), "") << c.name;
    EXPECT_EQ(global("after"), "ran") << c.name;
    EXPECT_EQ(logged([&] { lua->callFunction("tostring", "i>T", 7, nullptr); }), "") << c.name;
    EXPECT_LT(lua->getMemoryUsage(), 4 * 1024) << c.name;  // kilobytes
    lua->executeString("after = nil");
  }
}

TEST_F(LuaManagerTest, ArgumentLettersPushTheirValues) {
  lua->executeString(
      "function record(...) local parts = {} for i = 1, select('#', ...) do "
      "local v = select(i, ...) parts[i] = type(v) == 'userdata' and tolua.type(v) or tostring(v) end "
      "seen = table.concat(parts, ',') end");
  float half = 0.1f;
  int32_t big = 16777217;
  std::string text = "tee";
  struct Case {
    const char* signature;
    const char* expected;
  };
  lua->callFunction("record", "ssnnnn", "hero", "onTouched", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(global("seen"), "hero,onTouched,nil,nil,nil,nil");
  lua->callFunction("record", "FIT", &half, &big, &text);
  EXPECT_EQ(global("seen"), "0.10000000149012,16777216,tee");
  lua->callFunction("record", "fis", 0.1, 16777217, static_cast<const char*>(nullptr));
  EXPECT_EQ(global("seen"), "0.10000000149012,16777216,nil");
  lua->callFunction("record", "ssFnnn", "hero", "onSpin", static_cast<float*>(nullptr), nullptr, nullptr, nullptr);
  EXPECT_EQ(global("seen"), "hero,onSpin,nil,nil,nil,nil");
  lua->callFunction("record", nullptr);
  EXPECT_EQ(global("seen"), "");
}

TEST_F(LuaManagerTest, ResultLettersConvert) {
  lua->executeString(
      "function answer(a, b) return a .. b, -3.9, 2.5, 'x', 42, {} end "
      "function nothing() end");
  int32_t whole = 0;
  float number = 0;
  std::string asText;
  const char* copied = nullptr;
  // "ss>i": two strings pushed, one result written truncated into the int.
  lua->callFunction("answer", "ss>i", "1", "7", &whole);
  EXPECT_EQ(whole, 17);
  lua->callFunction("answer", "ss>TIfFsT", "a", "b", &asText, &whole, &number, &number, &copied, &asText);
  EXPECT_EQ(whole, -3);
  EXPECT_EQ(number, 0.0f);  // 'x' is not a number
  ASSERT_NE(copied, nullptr);
  lua->executeString("collectgarbage()");
  EXPECT_STREQ(copied, "42");  // a copy, not a pointer into the popped value
  EXPECT_EQ(asText, "");         // a table is neither string nor number
  lua->callFunction("answer", "ss>sf", "a", "b", &copied, &number);
  EXPECT_STREQ(copied, "ab");
  EXPECT_EQ(number, -3.9f);
  lua->callFunction("nothing", ">s", &copied);
  EXPECT_EQ(copied, nullptr);
}

TEST_F(LuaManagerTest, GlobalsAndTableFields) {
  lua->setGlobalNumber("screenWidth", 0.1f);
  EXPECT_EQ(global("screenWidth"), "0.10000000149012");
  lua->setGlobalUsertype(lua, "manager", "Vesk::LuaManager");
  lua->executeString("same = tostring(manager == Vesk.LuaManager:getSingleton())");
  EXPECT_EQ(global("same"), "true");
  lua->setGlobalUsertype(lua, "unknown", "No::Such::Type");
  EXPECT_EQ(global("unknown"), "nil");

  lua->executeString("scene = 5");
  lua->setTableField("scene", "first", lua, "Vesk::LuaManager");
  lua->setTableField("scene", "second", lua, "Vesk::LuaManager");
  lua->executeString("fields = tostring(rawequal(scene.first, scene.second))");
  EXPECT_EQ(global("fields"), "true");
}

// A kept function is the engine's own: no script's global reaches it, a
// chunk that gives no function keeps nothing in its place, and a new state
// keeps none.
TEST_F(LuaManagerTest, KeptFunctionsAreCalledWhateverTheGlobalsHold) {
  lua->keepFunction("twice", "local tostring = tostring return function(a) seen = tostring(2 * a) return a + 1 end",
                    "keep");
  lua->executeString("tostring, twice = nil, nil");
  int32_t result = 0;
  EXPECT_EQ(logged([&] { lua->callKeptFunction("twice", "i>i", 4, &result); }), "");
  EXPECT_EQ(global("seen"), "8");
  EXPECT_EQ(result, 5);

  const struct {
    const char* chunk;
    const char* logged;
  } replacements[] = {
      {"return 5", ""},
      {"return (", "Error: [string \"keep\"]:1: unexpected symbol near '<eof>'\n"},
  };
  for (const auto& c : replacements) {
    lua->keepFunction("twice", "return function() seen = 'first' end", "keep");
    EXPECT_EQ(logged([&] { lua->keepFunction("twice", c.chunk, "keep"); }), c.logged) << c.chunk;
    lua->executeString("seen = 'none'");
    EXPECT_EQ(logged([&] { lua->callKeptFunction("twice", nullptr); }), "") << c.chunk;
    EXPECT_EQ(global("seen"), "none") << c.chunk;
  }

  lua->keepFunction("twice", "return function() seen = 'kept' end", "keep");
  ASSERT_EQ(lua->resetState(), 0);
  EXPECT_EQ(logged([&] { lua->callKeptFunction("twice", nullptr); }), "");
  EXPECT_EQ(global("seen"), "nil");
}

// The room the heap has is its budget less what it holds; garbage counts
// only as long as the room is enough for what is wanted without collecting.
TEST_F(LuaManagerTest, TheHeapsRoomIsWhatItsBudgetLeavesBesideWhatItHolds) {
  constexpr size_t kMegabyte = size_t{1} << 20;
  lua->setMemoryBudget(LuaManager::kSmallestMemoryBudget);
  // 4 MB held and 6 MB of garbage, in strings of 64 kB.
  EXPECT_EQ(logged([&] {
              lua->executeString("collectgarbage() collectgarbage('stop') held, garbage = {}, {}\n"
                                 "for i = 1, 64 do held[i] = string.rep('x', 2^16) .. i end\n"
                                 "for i = 1, 96 do garbage[i] = string.rep('y', 2^16) .. i end garbage = nil");
            }),
            "");
  const size_t withGarbage = lua->getMemoryRoom(kMegabyte);
  EXPECT_GE(withGarbage, 5 * kMegabyte);
  EXPECT_LT(withGarbage, 6 * kMegabyte);
  const size_t alive = lua->getMemoryRoom(8 * kMegabyte);
  EXPECT_GE(alive, 11 * kMegabyte);
  EXPECT_LT(alive, 12 * kMegabyte);
  lua->executeString("count = #held");
  EXPECT_EQ(global("count"), "64");
}

// The Lua manager with a work clock that only "wait(seconds)" moves.
class LuaSharedBudgetTest : public LuaManagerTest {
 protected:
  LuaSharedBudgetTest() {
    seconds = 0.0;
    LuaManager::setWorkClock([] { return seconds; });
    lua_register(state(), "wait", [](lua_State* inner) {
      seconds += luaL_checknumber(inner, 1);
      return 0;
    });
    lua->setCallBudget(1.0);
    // rest looks at the clock before and after its wait.
    lua->executeString("function spin() while true do wait(0.00001) end end\n"
                       "function rest(s) for i = 1, 1000 do end wait(s) for i = 1, 1000 do end end");
  }
  ~LuaSharedBudgetTest() override { LuaManager::setWorkClock(nullptr); }

  static inline double seconds = 0.0;
};

// The calls made while a shared budget lives share one call budget: each
// runs for its part of what is left, at most, and uses up the time it ran,
// so calls that never end hold the caller for about one budget in all, not
// one each, and one that ends early leaves the rest to those after it. The
// error names the part a call had. Calls made after it have budgets of their
// own again.
TEST_F(LuaSharedBudgetTest, CallsShareOneBudgetWhileASharedBudgetLives) {
  const struct {
    const char* name;
    std::vector<std::pair<double, const char*>> calls;  // the part, and what is called
    std::vector<const char*> ranPast;                   // the part each call that ran past had, in seconds
  } cases[] = {
      {"three that never end", {{1.0, "spin"}, {1.0, "spin"}, {1.0, "spin"}}, {"1", "0", "0"}},
      {"parts", {{0.25, "spin"}, {0.5, "spin"}, {1.0, "spin"}}, {"0.25", "0.375", "0.375"}},
      {"one that ends early", {{0.5, "rest"}, {1.0, "spin"}}, {"0.75"}},
  };
  for (const auto& c : cases) {
    const double start = seconds;
    std::string log;
    {
      LuaManager::SharedCallBudget budget(*lua);
      for (const auto& [part, function] : c.calls) {
        budget.limitNextCall(part);
        log += logged([&] { lua->callFunction(function, "f", 0.25); });
      }
    }
    std::string expected;
    for (const char* part : c.ranPast) {
      expected += "the call of \"spin\" ran past its time budget of " + std::string(part) + " s\n";
    }
    std::string ranPast;
    for (std::size_t at = log.find("the call of"); at != std::string::npos; at = log.find("the call of", at + 1)) {
      ranPast += log.substr(at, log.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(ranPast, expected) << c.name << "\n" << log;
    EXPECT_GE(seconds - start, 1.0) << c.name;
    EXPECT_LT(seconds - start, 1.2) << c.name;

    const double after = seconds;
    EXPECT_EQ(logged([&] { lua->callFunction("rest", "f", 0.9); }), "") << c.name;
    EXPECT_NEAR(seconds - after, 0.9, 1e-6) << c.name;
  }
}

// Script files of a bundle folder made by the test, read through the
// file-system driver.
class LuaScriptFileTest : public LuaManagerTest {
 protected:
  LuaScriptFileTest() {
    host.setBundleFolder(bundle.string());
    Vesk::DriverFileSystem::initialise();
  }
  ~LuaScriptFileTest() override { Vesk::DriverFileSystem::shutdown(); }

  void write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = bundle / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A precompiled chunk that sets the global ran to the text.
  std::string compiled(const std::string& text) {
    lua->executeString(("chunk = string.dump(function() ran = '" + text + "' end)").c_str());
    lua_getglobal(state(), "chunk");
    size_t size = 0;
    const char* bytes = lua_tolstring(state(), -1, &size);
    std::string chunk(bytes, size);
    lua_pop(state(), 1);
    return chunk;
  }

  const Vesk::Platform::TemporaryFolder temporary;
  const std::filesystem::path bundle = temporary.path();
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
};

TEST_F(LuaScriptFileTest, TextAndPrecompiledFilesRun) {
  write("scenes/a/script.lua", "ran = 'text'\0ran = 'after the NUL'"s);
  lua->loadScriptFile("scenes/a/script.lua");
  EXPECT_EQ(global("ran"), "text");

  write("scenes/a/script.luac", compiled("luac"));
  write("scenes/a/script.luac64", compiled("luac64"));
  lua->loadScriptFile("scenes/a/script.luac");
  EXPECT_EQ(global("ran"), "luac");
  lua->loadScriptFile("scenes/a/script.luac64");
  EXPECT_EQ(global("ran"), "luac64");
}

// Under ".luac" the chunk is the file's bytes, whatever it holds: the cache's
// text load adds a NUL, which a text chunk must not see.
TEST_F(LuaScriptFileTest, ACompiledExtensionRunsTextAndPrecompiledChunks) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* ran;
  };
  const Case cases[] = {
      {"scenes/a/text.luac64", "ran = 'text'", "text"},
      {"scenes/a/line_end.luac64", "ran = 'line end'\n", "line end"},
      {"scenes/a/compiled.luac64", compiled("compiled"), "compiled"},
  };
  for (const Case& c : cases) {
    write(c.name, c.bytes);
    EXPECT_EQ(logged([&] { lua->loadScriptFile(c.name); }), "") << c.name;
    EXPECT_EQ(global("ran"), c.ran) << c.name;
  }
}

TEST_F(LuaScriptFileTest, ChunkNameIsThePathOrItsLast42Characters) {
  const std::string shortPath = "scenes/a/entities/fails.lua";
  const std::string longPath = "scenes/a_rather_long_scene_name/entities/fails.lua";  // 50 characters
  ASSERT_EQ(longPath.size(), 50u);
  write(shortPath, "error('x', 1)");
  write(longPath, "error('x', 1)");
  lua->executeString("debug = nil");
  EXPECT_EQ(logged([&] { lua->loadScriptFile(shortPath); }), "Error: [string \"" + shortPath + "\"]:1: x\n");
  EXPECT_EQ(logged([&] { lua->loadScriptFile(longPath); }),
            "Error: [string \"" + longPath.substr(8) + "\"]:1: x\n");
  EXPECT_EQ(logged([&] { lua->loadScriptFile("scenes/missing.lua"); }),
            "Error: LuaManager: cannot read script \"scenes/missing.lua\"\n");
}

}  // namespace
