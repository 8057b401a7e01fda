// Vesk.PersistentData as scripts see it, and the "persistence" proxy: scenes
// as tables, volatile entries, tables held until the next sync, reset.
#include "services/persistent_data.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/lua_manager.h"
#include "services/save_buffer.h"
#include "cutscene/script_fixture.h"
#include "source_folder.h"

namespace {

using Vesk::Engine;
using Vesk::PersistentData;

// The engine started with its core parts only (no device drivers), in a fresh Lua state that
// holds the demo bundle's table.serialize and table.unserialize.
class PersistenceTest : public ::testing::Test {
 protected:
  PersistenceTest() {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("bundle");
    root.makeFolder("documents");
    Vesk::EngineParts parts;
    parts.input = {};
    parts.audio = {};
    parts.graphics = {};
    parts.graphics2d = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Engine::initialise("test", parts), 0);
    Vesk::LuaManager::getSingleton()->resetState();
    testing::internal::GetCapturedStdout();
    store = PersistentData::getSingleton();
    EXPECT_EQ(run(readDemoBundleFile("scenes/common/tables.lua") + "\nP = persistence"), "");
  }
  ~PersistenceTest() override { Engine::stopAll(); }

  lua_State* state() const { return Vesk::LuaManager::getSingleton()->getState(); }
  std::string run(const std::string& code) { return runSnippet(state(), code); }
  std::string eval(const std::string& expressions) { return evalSnippet(state(), expressions); }

  // Puts the engine on the scene, after another, so that the store syncs.
  void enterScene(const std::string& name) {
    root.makeFolder("bundle/scenes/previous");
    root.makeFolder("bundle/scenes/" + name);
    Engine::getSingleton()->switchScene("previous", false);
    Engine::getSingleton()->switchScene(name, false);
    store->setScene(name);
  }

  // Runs the code and returns what it logged, or the code's error.
  std::string logged(const std::string& code) {
    testing::internal::CaptureStdout();
    const std::string error = run(code);
    const std::string out = testing::internal::GetCapturedStdout();
    return error.empty() ? out : "error: " + error;
  }

  // Writes the save file's bytes, empties the store (dropping every table the
  // scripts held) and reads the bytes back.
  void saveAndReload() {
    Vesk::SaveBuffer buffer;
    buffer.beginWrite();
    buffer.writeFrom(*store);
    const std::vector<uint8_t> bytes = buffer.endWrite();
    store->reset();
    buffer.assign(bytes.data(), bytes.size());
    std::string error;
    EXPECT_EQ(buffer.readInto(*store, error), Vesk::SaveBuffer::ReadResult::Whole) << error;
  }

  // Gives the scripts wait(seconds), which moves the host's clock, the clock
  // of the time budgets; nothing else moves it.
  void registerWait() {
    static Vesk::Platform::FakeHost* clock = nullptr;
    clock = &host;
    lua_register(state(), "wait", [](lua_State* inner) {
      clock->advance(luaL_checknumber(inner, 1));
      return 0;
    });
  }

  // Empties the store, then stores the text {"old"} under each scene and key.
  void resetHoldingOldTexts(std::span<const std::pair<std::string, std::string>> held) {
    store->reset();
    for (const auto& [scene, key] : held) {
      store->setScene(scene);
      store->setTable(key, "{[1]=\"old\"}", true);
    }
  }

    // The warning lines of what was logged.
  static std::string warningsIn(const std::string& log) {
    std::string warnings;
    for (std::size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1)) {
      warnings += log.substr(at, log.find('\n', at) + 1 - at);
    }
    return warnings;
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  PersistentData* store = nullptr;
};

struct Case {
  const char* code;
  const char* expected;
};

TEST_F(PersistenceTest, MethodsReachTheStoreAndEchoTheirStrings) {
  // Each line runs in order; only the last call of a line keeps all its
  // results.
  const Case cases[] = {
      {"P:set('k', '12', true)", "k"},
      {"P:hasFloat('k')", "true, k"},
      {"P:hasString('k')", "false, k"},
      {"P:set('k', nil, true)", "k"},
      {"P:hasBool('k'), P:getBool('k')", "true, false, k"},
      {"P:set('k', 'a', true)", "k, a"},
      {"P:set('k', 1, true)", "k"},
      {"P:hasString('k'), P:getFloat('k')", "false, 1, k"},
      {"P:set('k', true, false)", "k"},
      {"P:getBool('k')", "true, k"},
      {"'[' .. P:getString('missing') .. ']', select(2, P:getString('missing'))", "[], missing"},
      {"P:getFloat('missing'), P:getTable('missing'), P:isTableVolatile('missing')", "0, , false, missing"},
      {"P:setTable('t', 'return {}', false)", "t, return {}"},
      {"P:getTable('t'), P:isTableVolatile('t'), P:hasTable('t')", "return {}, true, true, t"},
      {"P:unset('t')", "t"},
      {"P:hasTable('t')", "false, t"},
      {"P:hasScene('cave')", "false, cave"},
      {"P:setScene('cave')", "cave"},
      {"P:hasScene('cave')", "true, cave"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(PersistenceTest, KeysBelongToTheSceneMadeCurrentThroughTheProxyObject) {
  store->setScene("cave");
  store->set("k", 5.0f, true);
  store->setScene("common");
  // Calling the store's methods through "persistence" must not switch scenes
  // behind the script's back.
  EXPECT_EQ(eval("(function() P:setScene('cave') return P:getFloat('k') end)()"), "5, k");
}

TEST_F(PersistenceTest, VolatileEntriesGoAndPersistentOnesStay) {
  EXPECT_EQ(run("P:setScene('cave') P:set('kept', 1, true) P:set('gone', 2, false) P:unsetVolatile()"), "");
  EXPECT_EQ(eval("P:hasFloat('kept'), P:hasFloat('gone')"), "true, false, gone");
  EXPECT_EQ(run("P:unsetAll()"), "");
  EXPECT_EQ(eval("P:hasFloat('kept')"), "false, kept");
}

TEST_F(PersistenceTest, ArgumentAndSelfErrorsNameTheFunction) {
  EXPECT_EQ(run("P:getString()").rfind("error in function 'getString'.", 0), 0u) << run("P:getString()");
  EXPECT_EQ(run("P:set('k', {}, true)").rfind("error in function 'set'.", 0), 0u);
  EXPECT_EQ(run("P:set('k', 1)").rfind("error in function 'set'.", 0), 0u);
  EXPECT_EQ(run("Vesk.PersistentData.getString(nil, 'k')"), "invalid 'self' in function 'getString'");
  EXPECT_EQ(eval("Vesk.PersistentData.getSingleton, Vesk.PersistentData.new"), "nil, nil");
}

// The class holds the store's methods and nothing else scripts could call:
// the proxy's warning reaches it as the proxy text's argument.
TEST_F(PersistenceTest, TheClassHoldsTheStoresMethodsOnly) {
  EXPECT_EQ(eval("(function() local names = {} "
                 "for name, value in pairs(Vesk.PersistentData) do "
                 "  if type(value) == 'function' and not name:find('^__') then names[#names + 1] = name end "
                 "end table.sort(names) return table.concat(names, ' ') end)()"),
            "getBool getFloat getString getTable hasBool hasFloat hasScene hasString hasTable isTableVolatile reset "
            "set setScene setTable unset unsetAll unsetVolatile");
}

TEST_F(PersistenceTest, SceneFieldsReadAndWriteTheStore) {
  store->setScene("cave");
  store->set("depth", 12.5f, true);
  store->set("name", "Deep", true);
  store->set("lit", true, true);
  store->setTable("bag", "return {'rope', 'lamp'}", true);
  const Case cases[] = {
      {"persistence.cave.depth", "12.5"},
      {"persistence.cave.name", "Deep"},
      {"persistence.cave.lit", "true"},
      {"persistence.cave.missing", "nil"},
      {"persistence.cave.bag[2]", "lamp"},
      {"persistence.cave.bag == persistence.cave.bag", "true"},
      {"persistence.cave.sceneName, persistence.cave.isVolatile, persistence.cave.volatile.isVolatile",
       "cave, false, true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;

  EXPECT_EQ(run("persistence.cave.depth = 3 persistence.cave.volatile.mood = 'calm' persistence.cave.name = nil"),
            "");
  store->setScene("cave");
  EXPECT_EQ(store->getFloat("depth"), 3.0f);
  EXPECT_EQ(store->getString("mood"), "calm");
  EXPECT_TRUE(store->hasString("mood"));
  store->unsetVolatile();
  EXPECT_FALSE(store->hasString("mood"));
  EXPECT_FALSE(store->hasString("name"));
}

TEST_F(PersistenceTest, NamesThatAreNoSceneAreKeysOfTheEnginesScene) {
  enterScene("forest");
  EXPECT_EQ(run("persistence.found = 3"), "");
  store->setScene("forest");
  EXPECT_EQ(store->getFloat("found"), 3.0f);
  EXPECT_EQ(eval("persistence.found"), "3");
  EXPECT_FALSE(store->hasScene("found"));
}

// A key named like what a read through "persistence" gives first (a
// proxy's own field sceneName, isVolatile or volatile; a scene; a method of
// the store) is written like any other, with a warning that names it and
// what hides it, and changes neither where the proxies route nor whether
// they keep their writes: the coins, bag and map written next reach the
// file in their own scenes (they went to scene "meadow", or were volatile,
// or the scene "cave" lost its proxy). A key hidden from nothing gives no
// warning.
TEST_F(PersistenceTest, AKeyNamedLikeWhatAReadGivesFirstChangesNoRoute) {
  ASSERT_EQ(run("function stored(scene, key)\n"
                "  P:setScene(scene)\n"
                "  if (P:hasString(key)) then return 'text ' .. (P:getString(key)) end\n"
                "  if (P:hasFloat(key)) then return 'float ' .. (P:getFloat(key)) end\n"
                "  if (P:hasBool(key)) then return 'boolean ' .. tostring((P:getBool(key))) end\n"
                "  if (P:hasTable(key)) then return 'table ' .. (P:getTable(key)) end\n"
                "  return 'nothing'\n"
                "end"),
            "");
  const std::string ownField = "the proxy's own field of that name";
  const struct {
    const char* write;
    const char* key;
    const char* hider;   // null: nothing hides it
    const char* held;    // the key in scene forest after the sync
    const char* saved;   // after a save and a load
    const char* readBack;
    const char* read;
  } cases[] = {
      {"persistence.sceneName = 'meadow'", "sceneName", "own", "text meadow", "text meadow", "persistence.sceneName",
       "forest"},
      {"persistence.isVolatile = true", "isVolatile", "own", "boolean true", "boolean true", "persistence.isVolatile",
       "false"},
      {"persistence.volatile = 3", "volatile", "own", "float 3", "float 3", "type(persistence.volatile)", "table"},
      {"persistence.forest.sceneName = {'meadow'}", "sceneName", "own", "table {[1]=\"meadow\"}",
       "table {[1]=\"meadow\"}", "persistence.forest.sceneName", "forest"},
      {"persistence.forest.volatile.isVolatile = false", "isVolatile", "own", "boolean false", "nothing",
       "persistence.forest.volatile.isVolatile", "true"},
      {"persistence.forest.volatile.sceneName = 'meadow'", "sceneName", "own", "text meadow", "nothing",
       "persistence.forest.volatile.sceneName", "forest"},
      {"local _ = persistence.cave.depth persistence.cave = 1", "cave", "the scene of that name", "float 1",
       "float 1", "type(persistence.cave)", "table"},
      {"persistence.getString = 'lamp'", "getString", "the store's method of that name", "text lamp", "text lamp",
       "type(persistence.getString)", "function"},
      {"persistence.forest.volatile.volatile = 2", "volatile", nullptr, "float 2", "nothing",
       "persistence.forest.volatile.volatile", "2"},
  };
  enterScene("forest");
  for (const auto& c : cases) {
    store->reset();
    store->setScene("cave");
    std::string warning;
    if (c.hider != nullptr) {
      warning = std::string("Warning: PersistentData: \"") + c.key +
                "\" of scene \"forest\" is written, but reading it back through persistence gives " +
                (std::string(c.hider) == "own" ? ownField : c.hider) + " instead\n";
    }
    EXPECT_EQ(logged(c.write), warning) << c.write;
    EXPECT_EQ(eval(c.readBack), c.read) << c.write;
    EXPECT_EQ(logged("persistence.coins = 5 persistence.bag = {'lamp'} persistence.cave.map = {'north'}"), "")
        << c.write;
    store->syncLuaTables();
    EXPECT_EQ(eval(std::string("stored('forest', '") + c.key + "')"), c.held) << c.write;
    saveAndReload();
    EXPECT_EQ(eval(std::string("stored('forest', '") + c.key + "'), stored('forest', 'coins'), "
                   "stored('forest', 'bag'), stored('cave', 'map'), P:hasScene('meadow')"),
              std::string(c.saved) + ", float 5, table {[1]=\"lamp\"}, table {[1]=\"north\"}, false, meadow")
        << c.write;
  }
}

TEST_F(PersistenceTest, TablesReachTheStoreAtTheNextSync) {
  enterScene("cave");
  EXPECT_EQ(run("persistence.cave.bag = {'rope'} persistence.cave.volatile.notes = {'a', 'b'} "
                "persistence.cave.count = 1"),
            "");
  store->setScene("cave");
  EXPECT_FALSE(store->hasTable("bag"));
  EXPECT_EQ(eval("persistence.cave.bag[1]"), "rope");
  store->syncLuaTables();
  store->setScene("cave");
  EXPECT_EQ(store->getTable("bag"), "{[1]=\"rope\"}");
  EXPECT_FALSE(store->isTableVolatile("bag"));
  EXPECT_EQ(store->getTable("notes"), "{[1]=\"a\",[2]=\"b\"}");
  EXPECT_TRUE(store->isTableVolatile("notes"));
  EXPECT_EQ(store->getFloat("count"), 1.0f);
}

// Saved tables are read as data: the texts the store and the scripts write
// come back, and code in a save neither runs long, nor reaches the library,
// nor loads precompiled chunks.
TEST_F(PersistenceTest, SavedTablesAreReadAsData) {
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"return {\"Mushroom\",\"Night\",nil}", "Mushroom"},
      {"{[1]=\"rope\",[\"lit\"]=true}", "rope"},
      // Older saves: a function key written as nil, "%q" strings, "%.14g"
      // infinities and NaN.
      {"{[nil]=2,[1]=\"rope\"}", "rope"},
      {"{[1]=\"a\\\nb\\r\\065\"}", "a\nb\rA"},
      {"{[1]=inf,[2]=-inf,[3]=nan}", "inf"},
      {"(function() while true do end end)()", "nil"},
      {"{os.exit(3)}", "nil"},
      {"{io.open('/etc/passwd')}", "nil"},
      {"{(\"x\"):rep(2^30)}", "nil"},
      {"local s = 'xxxxxxxx' for i = 1, 40 do s = s .. s end return {s}", "nil"},
      {"{", "nil"},
      {"return 5", "nil"},
      {std::string("\x1bLua\x51\x00", 6), "nil"},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    store->setScene("cave");
    store->setTable("bag", c.text, true);
    EXPECT_EQ(run("persistence.cave.bag = nil"), "");
    store->setTable("bag", c.text, true);
    // A text that gives no table is not passed over in silence.
    const bool refused = std::string(c.expected) == "nil";
    EXPECT_EQ(logged("first = (persistence.cave.bag or {})[1]").rfind(
                  "Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: ", 0) == 0,
              refused)
        << c.text;
    EXPECT_EQ(eval("first"), c.expected) << c.text;
  }
  // The string methods are back for the scripts afterwards.
  EXPECT_EQ(eval("('ab'):rep(2)"), "abab");
}

// A save text of another shape that fills the heap (a comment, then a loop
// that keeps making small tables) reads as nil with the warning naming its
// key and scene, and leaves the heap as it found it (it used to stay full,
// so no collection ran again): the script that read it goes on, with room
// for what it makes next.
TEST_F(PersistenceTest, ATextThatFillsTheHeapLeavesItAsItFoundIt) {
  Vesk::LuaManager::getSingleton()->setMemoryBudget(size_t{32} << 20);
  enterScene("cave");
  store->setScene("cave");
  store->setTable("bag", "--" + std::string(1 << 20, 'x') + "\nlocal list = {} while true do list[#list + 1] = {} end",
                  true);
  EXPECT_EQ(logged("collectgarbage() local before = collectgarbage('count')\n"
                   "first = persistence.cave.bag\n"
                   "grown = collectgarbage('count') - before\n"
                   "made = #string.rep('x', 4 * 2^20)"),
            "Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: not enough "
            "memory\n");
  // Kilobytes: the text the store handed the reader (1 MB) is left for the
  // collector, as after any read.
  EXPECT_EQ(eval("first, grown < 1024 + 64, made"), "nil, true, 4194304");
  Vesk::LuaManager::getSingleton()->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
}

// A save text of another shape that never ends is refused within its
// budgets, and the call that reads it goes on. The hook that checks them
// looks every thousand instructions, not at each one (which made a looping
// text of 50 MB run 43 s), and a look finds the text past its second of
// processor time whatever its instructions cost. The reader is loaded here
// with a processor clock that moves only as the hook looks.
TEST_F(PersistenceTest, ASaveTextThatNeverEndsIsRefusedWithinItsBudgets) {
  ASSERT_EQ(run("looks, seconds, secondsPerLook = 0, 0, 0\n"
                "local realSethook, realClock = debug.sethook, os.clock\n"
                "function debug.sethook(thread, hook, mask, count)\n"
                "  return realSethook(thread, function(...)\n"
                "    looks, seconds = looks + 1, seconds + secondsPerLook\n"
                "    return hook(...)\n"
                "  end, mask, count)\n"
                "end\n"
                "function os.clock() return seconds end\n"
                "do\n" +
                readDemoBundleFile("scenes/common/tables.lua") +
                "\nend\n"
                "debug.sethook, os.clock = realSethook, realClock"),
            "");
  const std::string text = "--" + std::string(100000, 'x') + "\nwhile true do end";
  const std::size_t instructions = 200000 + 4 * text.size();
  const struct {
    double secondsPerLook;
    std::size_t looks;  // the most
  } cases[] = {{0.0, instructions / 1000 + 1}, {0.25, 5}};
  enterScene("cave");
  for (const auto& c : cases) {
    ASSERT_EQ(run("persistence.cave.bag = nil looks, seconds = 0, 0 secondsPerLook = " +
                  std::to_string(c.secondsPerLook)),
              "");
    store->setScene("cave");
    store->setTable("bag", text, true);
    EXPECT_EQ(logged("first = persistence.cave.bag after = 'went on'"),
              "Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: save table runs "
              "too long\n")
        << c.secondsPerLook;
    EXPECT_EQ(eval("first, after"), "nil, went on");
    EXPECT_LE(std::stoul(eval("looks")), c.looks) << c.secondsPerLook;
  }
}

// What table.serialize writes, table.unserialize reads, through a save and
// a load, however many entries it holds (a compiled chunk would take at
// most 262,143 constants, some 175,000 numbers or 131,072 strings): the
// reader parses the serializer's text, and its other budgets grow with the
// text (100,000 small tables take some 20 MB).
TEST_F(PersistenceTest, BigTablesComeBackFromTheSaveFile) {
  const struct {
    const char* name;
    const char* make;
    const char* check;
    const char* expected;
  } cases[] = {
      {"200,000 numbers", "local t = {} for i = 1, 200000 do t[i] = i / 7 end return t",
       "local t, sum = persistence.cave.bag, 0 for i = 1, #t do sum = sum + t[i] * 7 end return #t, sum",
       "200000, 20000100000"},
      {"200,000 strings", "local t = {} for i = 1, 200000 do t[i] = 'item ' .. i end return t",
       "local t, same = persistence.cave.bag, 0 "
       "for i = 1, #t do if t[i] == 'item ' .. i then same = same + 1 end end return #t, same",
       "200000, 200000"},
      {"100,000 small tables", "local t = {} for i = 1, 100000 do t[i] = {{}} end return t",
       "local t = persistence.cave.bag return #t, type(t[100000][1])", "100000, table"},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("persistence.cave.bag = (function() ") + c.make + " end)()"), "") << c.name;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    saveAndReload();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("PersistentData"), std::string::npos) << c.name;
    EXPECT_EQ(logged(std::string("result = {(function() ") + c.check + " end)()}"), "") << c.name;
    EXPECT_EQ(eval("unpack(result)"), c.expected) << c.name;
  }
}

// What the serializer writes reads back in memory in proportion to its
// text: an 8 MB string of every byte value (an eighth of them control bytes,
// four bytes of text each) and 16 MB of '"' (32 MB of text; the reader kept
// two list entries an escape, some 640 MB) come back through a save file and
// a reload.
TEST_F(PersistenceTest, LongBinaryStringsComeBackFromTheSaveFile) {
  const struct {
    const char* name;
    const char* make;
  } cases[] = {
      {"every byte value",
       "local bytes = {} for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end "
       "return string.rep(table.concat(bytes), 32768)"},
      {"quotes", "return string.rep('\"', 16 * 2^20)"},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("original = (function() ") + c.make + " end)() persistence.cave.bag = {original}"), "")
        << c.name;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    saveAndReload();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("PersistentData"), std::string::npos) << c.name;
    EXPECT_EQ(logged("same = persistence.cave.bag[1] == original"), "") << c.name;
    EXPECT_EQ(eval("same, #original"), "true, " + std::to_string(c.name[0] == 'e' ? 8 << 20 : 16 << 20)) << c.name;
    ASSERT_EQ(run("original, same = nil, nil collectgarbage()"), "");
  }
}

// Every table that can be written is written, whatever another table holds:
// twenty lists beside one odd table all come back after a save and a
// reload. What the text cannot hold is left out, and a table that cannot be
// stored at all is refused, each with a warning naming its scene and key.
TEST_F(PersistenceTest, OneOddTableCostsNoOtherTable) {
  const struct {
    const char* odd;
    const char* check;  // after the reload
    const char* expected;
    const char* warning;
  } cases[] = {
      {"persistence.cave.odd = {[true] = 'yes', [false] = 'no'}",
       "persistence.cave.odd[true], persistence.cave.odd[false]", "yes, no", ""},
      {"persistence.cave.odd = {ok = 1, [print] = 2}", "persistence.cave.odd.ok", "1",
       "Warning: PersistentData: \"odd\" of scene \"cave\" left out what its text cannot hold: a function key\n"},
      {"persistence.cave.odd = {[{}] = 1, [{}] = 2, kept = {f = print}}", "persistence.cave.odd.kept.f",
       "nil",
       "Warning: PersistentData: \"odd\" of scene \"cave\" left out what its text cannot hold: a table key; a table "
       "key; the function at [\"kept\"][\"f\"]\n"},
      {"local c = {} c.me = c persistence.cave.odd = c", "persistence.cave.odd", "nil",
       "Warning: PersistentData: \"odd\" of scene \"cave\" not stored: the table holds itself at [\"me\"]\n"},
      {"persistence.cave[true] = {1}", "P:setScene('cave') and P:hasTable('true')", "false",
       "Warning: PersistentData: \"true\" of scene \"cave\" not stored: its key is a boolean, not a text\n"},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    store->reset();
    EXPECT_EQ(run("for i = 1, 20 do persistence.cave['list' .. i] = {i, i + 1} end"), "") << c.odd;
    EXPECT_EQ(run(c.odd), "") << c.odd;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warning) << c.odd;
    saveAndReload();
    EXPECT_EQ(eval("(function() local back = 0 for i = 1, 20 do local list = persistence.cave['list' .. i] "
                   "if list and list[1] == i and list[2] == i + 1 then back = back + 1 end end return back end)()"),
              "20")
        << c.odd;
    EXPECT_EQ(eval(c.check), c.expected) << c.odd;
  }
}

// A table whose text cannot be written within a call's time budget costs
// only itself: it is refused with a warning naming its scene and key and
// keeps the text the store held, and every other table, of its own scene and
// of the scenes synced after it, is stored. The serializer of the tables
// marked slow waits on the host's clock, which only waits move, for ever.
TEST_F(PersistenceTest, ATableTooSlowToStoreCostsOnlyItself) {
  registerWait();
  Vesk::LuaManager::getSingleton()->setCallBudget(1.0);
  ASSERT_EQ(run("slow = {} local write = table.serialize\n"
                "function table.serialize(value) while slow[value] do wait(0.01) end return write(value) end"),
            "");
  // Scene and key of each held table, in the order they are synced.
  const std::pair<std::string, std::string> held[] = {
      {"attic", "a"}, {"cave", "b"}, {"cave", "c"}, {"cave", "d"}, {"dell", "e"}};
  const struct {
    const char* slow;
    std::set<std::string> refused;
  } cases[] = {
      {"persistence.cave.b", {"b"}},
      {"persistence.dell.e", {"e"}},  // the last one synced
      {"persistence.attic.a, persistence.cave.volatile.d", {"a", "d"}},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    resetHoldingOldTexts(held);
    ASSERT_EQ(run("persistence.attic.a = {'a'} persistence.cave.b = {'b'} persistence.cave.c = {'c'} "
                  "persistence.cave.volatile.d = {'d'} persistence.dell.e = {'e'} "
                  "slow = {} for _, t in ipairs({" + std::string(c.slow) + "}) do slow[t] = true end"),
              "")
        << c.slow;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    const std::string log = testing::internal::GetCapturedStdout();
    std::string warnings;
    for (std::size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1)) {
      warnings += log.substr(at, log.find('\n', at) + 1 - at);
    }
    std::string expected;
    for (const auto& [scene, key] : held) {
      if (c.refused.count(key) == 0) continue;
      expected += "Warning: PersistentData: \"" + key + "\" of scene \"" + scene +
                  "\" not stored: its text could not be written within the time budget of a call\n";
    }
    EXPECT_EQ(warnings, expected) << c.slow << "\n" << log;
    for (const auto& [scene, key] : held) {
      store->setScene(scene);
      EXPECT_EQ(store->getTable(key), "{[1]=\"" + (c.refused.count(key) != 0 ? "old" : key) + "\"}")
          << c.slow << ": " << scene << "." << key;
    }
  }
}

// The sync calls what the proxy took when it was made, before any scene
// script ran: scene globals named like what it calls, texts or functions,
// cost no table (they made every sync fail, or end before storing one), and
// the table.serialize the scene scripts define later is the one it calls.
TEST_F(PersistenceTest, SceneGlobalsNamedLikeWhatTheSyncCallsCostNoTable) {
  const char* names[] = {"type", "rawget", "getmetatable", "tolua", "persistence", "table"};
  const char* values[] = {"'door'", "function() end"};
  enterScene("cave");
  store->setScene("dell");
  for (const char* name : names) {
    for (const char* value : values) {
      const std::string global = std::string(name) + " = " + value;
      store->reset();
      ASSERT_EQ(run("persistence.cave.bag = {'rope'} persistence.cave.volatile.notes = {'a'} "
                    "persistence.dell.lamp = {1} original = " + std::string(name) + " " + global),
                "")
          << global;
      testing::internal::CaptureStdout();
      store->syncLuaTables();
      const std::string log = testing::internal::GetCapturedStdout();
      ASSERT_EQ(run(std::string(name) + " = original"), "") << global;
      EXPECT_EQ(log, "") << global;
      store->setScene("cave");
      EXPECT_EQ(store->getTable("bag"), "{[1]=\"rope\"}") << global;
      EXPECT_EQ(store->getTable("notes"), "{[1]=\"a\"}") << global;
      EXPECT_TRUE(store->isTableVolatile("notes")) << global;
      store->setScene("dell");
      EXPECT_EQ(store->getTable("lamp"), "{[1]=1}") << global;
    }
  }
}

// A table stored without a warning reads back in the scene that stored it,
// beside what that scene holds; one that may not is stored all the same when
// it is synced, with a warning naming its key and scene, and reads back once
// the scripts hold less (the next scene). With the smallest heap, 130,000
// references to one empty table beside 4.5 MB, and with a heap of an eighth
// of the default, an eighth of 2,090,000 beside an eighth of 70 MB, were
// stored without a word and could not be read back.
TEST_F(PersistenceTest, ATableStoredWithoutAWordReadsBackInTheSceneThatStoredIt) {
  const struct {
    std::size_t budgetMegabytes;
    const char* heldMegabytes;
    int references;
    bool warned;
  } cases[] = {
      {16, "4.5", 130000, true},
      {16, "4.5", 30000, false},
      {32, "8.75", 261250, true},
      {32, "8.75", 60000, false},
  };
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  enterScene("cave");
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.references) + " beside " + c.heldMegabytes + " MB";
    lua->setMemoryBudget(c.budgetMegabytes << 20);
    store->reset();
    store->setScene("cave");
    store->setTable("bag", "{[1]=\"old\"}", true);
    ASSERT_EQ(run("held = nil collectgarbage() held = string.rep('x', " + std::string(c.heldMegabytes) +
                  " * 2^20) local empty, list = {}, {} for i = 1, " + std::to_string(c.references) +
                  " do list[i] = empty end persistence.cave.bag = list"),
              "")
        << name;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    const std::string log = testing::internal::GetCapturedStdout();
    if (c.warned) {
      EXPECT_EQ(log.rfind("Warning: PersistentData: \"bag\" of scene \"cave\" stored, but may not read back in this "
                          "scene: reading it back would take some ",
                          0),
                0u)
          << name << ": " << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << name << ": " << log;
      // The next scene: the file read back, and nothing the scripts held.
      ASSERT_EQ(run("held = nil"), "") << name;
      saveAndReload();
      ASSERT_EQ(run("collectgarbage()"), "") << name;
    } else {
      EXPECT_EQ(log, "") << name;
    }
    EXPECT_EQ(logged("P:setScene('cave') back = table.unserialize((P:getTable('bag')))"), "") << name;
    EXPECT_EQ(eval("back and #back"), std::to_string(c.references)) << name;
    ASSERT_EQ(run("held, back = nil, nil"), "");
  }
  lua->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
}

// A sync holds the switch for about one call budget in all, however many
// tables are slow (each had a budget of its own, so N slow tables held it N
// budgets), and a small table is never refused for the sake of large ones:
// the tables are stored smallest first, each with its part of what is left.
// One refused for the time keeps its text, with a warning naming it. The
// serializer of the tables marked slow waits on the host's clock, which only
// waits move, for their time or for ever.
TEST_F(PersistenceTest, ASyncHoldsTheSwitchForAboutOneCallBudgetInAll) {
  registerWait();
  ASSERT_EQ(run("slow = {} local write = table.serialize\n"
                "function table.serialize(value)\n"
                "  local seconds = slow[value]\n"
                "  if seconds == 'for ever' then while true do wait(0.00001) end end\n"
                "  for i = 1, (seconds or 0) * 10000 do wait(0.0001) end\n"
                "  return write(value)\n"
                "end"),
            "");
  // Scene and key of each held table: two lists and four small tables.
  const std::pair<std::string, std::string> held[] = {{"attic", "larger"}, {"attic", "large"}, {"cave", "tiny"},
                                                      {"cave", "note"},    {"dell", "small"}, {"dell", "other"}};
  const struct {
    const char* what;
    const char* slow;
    std::vector<std::pair<std::string, std::string>> refused;  // in the order they are stored
  } cases[] = {
      {"tables that take their time",
       "slow[persistence.attic.larger], slow[persistence.attic.large], slow[persistence.dell.small] = 4.5, 4.5, 2.5",
       {{"attic", "larger"}}},
      {"tables that take for ever",
       "for _, t in ipairs({persistence.attic.larger, persistence.attic.large, persistence.cave.tiny, "
       "persistence.dell.small}) do slow[t] = 'for ever' end",
       {{"cave", "tiny"}, {"dell", "small"}, {"attic", "large"}, {"attic", "larger"}}},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    resetHoldingOldTexts(held);
    ASSERT_EQ(run("local function list(count) local t = {} for i = 1, count do t[i] = i end return t end\n"
                  "persistence.attic.larger, persistence.attic.large = list(3000), list(2000)\n"
                  "persistence.cave.tiny, persistence.cave.volatile.note = {'t'}, {'n'}\n"
                  "persistence.dell.small, persistence.dell.other = {'s'}, {'o'}\n"
                  "slow = {} " + std::string(c.slow)),
              "")
        << c.what;
    const double start = host.now();
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    const std::string log = testing::internal::GetCapturedStdout();
    const double seconds = host.now() - start;
    EXPECT_GE(seconds, 9.9) << c.what;
    EXPECT_LT(seconds, 10.2) << c.what;
    std::string expected;
    for (const auto& [scene, key] : c.refused) {
      expected += "Warning: PersistentData: \"" + key + "\" of scene \"" + scene +
                  "\" not stored: its text could not be written within the time budget of a call\n";
    }
    EXPECT_EQ(warningsIn(log), expected) << c.what << "\n" << log;
    for (const auto& table : held) {
      store->setScene(table.first);
      const bool refused = std::find(c.refused.begin(), c.refused.end(), table) != c.refused.end();
      EXPECT_EQ(store->getTable(table.second) == "{[1]=\"old\"}", refused) << c.what << ": " << table.second;
    }
  }
}

// A refusal names what happened: an allocation refused outside the
// serializer's call, with the smallest heap, is "not enough memory" (any
// error there was taken for the time budget, in a call that took no time),
// a serializer that never ends is past the time budget, and a scene global
// "table" that is a function costs nothing (the sync looked it up, and was
// taken for the time budget too). The table that fills the heap fills it to
// its last few bytes as it is written, with strings of ever fewer bytes.
TEST_F(PersistenceTest, ARefusalNamesWhatHappened) {
  registerWait();
  ASSERT_EQ(run(R"lua(
local write, rep = table.serialize, string.rep
function table.serialize(value)
  if value == endless then while true do wait(0.001) end end
  if value ~= filling then return write(value) end
  local fill, count, size, problem = {}, 0, 2^20, nil
  for i = 1, 4096 do fill[i] = false end
  while size >= 1 do
    local made, piece = pcall(rep, "x", size)
    if made then
      count, size = count + 1, size - 1
      fill[count] = piece
    else
      problem, size = piece, size / 2
    end
  end
  error(problem, 0)
end)lua"),
            "");
  const struct {
    const char* what;
    const char* setup;
    const char* warning;  // null: stored
  } cases[] = {
      {"a full heap", "filling = persistence.cave.bag", "not stored: not enough memory"},
      {"a serializer that never ends", "endless = persistence.cave.bag",
       "not stored: its text could not be written within the time budget of a call"},
      {"table a function", "table = function() end", nullptr},
  };
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  lua->setMemoryBudget(Vesk::LuaManager::kSmallestMemoryBudget);
  enterScene("cave");
  for (const auto& c : cases) {
    store->reset();
    store->setScene("cave");
    store->setTable("bag", "{[1]=\"old\"}", true);
    ASSERT_EQ(run(std::string("library = table persistence.cave.bag = {'rope'} persistence.cave.other = {1} ") +
                  c.setup),
              "")
        << c.what;
    testing::internal::CaptureStdout();
    store->syncLuaTables();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(run("table, filling, endless = library, nil, nil"), "");
    const std::string expected =
        c.warning != nullptr ? "Warning: PersistentData: \"bag\" of scene \"cave\" " + std::string(c.warning) + "\n"
                             : "";
    EXPECT_EQ(warningsIn(log), expected) << c.what << "\n" << log;
    store->setScene("cave");
    EXPECT_EQ(store->getTable("bag"), c.warning != nullptr ? "{[1]=\"old\"}" : "{[1]=\"rope\"}") << c.what;
    EXPECT_EQ(store->getTable("other"), "{[1]=1}") << c.what;
  }
  lua->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
}

// The bundle's serializer writes keys in one order, by kind (booleans, then
// numbers, then strings) and then by value, leaves out (and lists) what
// the text cannot hold, and refuses a table that holds itself.
TEST_F(PersistenceTest, TheSerializerWritesWhatItsReaderReads) {
  const struct {
    const char* table;
    const char* expected;  // the text, then what was left out
  } cases[] = {
      {"{b = 1, a = 2, [2] = 3, [-1.5] = 4, [1/0] = 5, [true] = 6, [false] = 7}",
       "{[false]=7,[true]=6,[-1.5]=4,[2]=3,[(1/0)]=5,[\"a\"]=2,[\"b\"]=1}, nil"},
      {"{1, 'two', {0.1, -2.5, 0/0, 2^53 + 2}}",
       "{[1]=1,[2]=\"two\",[3]={[1]=0.10000000000000001,[2]=-2.5,[3]=(0/0),[4]=9007199254740994}}, nil"},
      {"{f = print, [print] = 1, inner = {[{}] = 1, co = coroutine.create(function() end)}}",
       "{[\"inner\"]={}}, a function key; a table key in [\"inner\"]; the function at [\"f\"]; the thread at "
       "[\"inner\"][\"co\"]"},
      {"(function() local shared = {1} return {shared, shared} end)()", "{[1]={[1]=1},[2]={[1]=1}}, nil"},
      {"(function() local c = {1, {}} c[2].back = c return c end)()",
       "nil, the table holds itself at [2][\"back\"]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval(std::string("(function() local text, note = table.serialize(") + c.table +
                   ") return text, type(note) == 'table' and table.concat(note, '; ') or note end)()"),
              c.expected)
        << c.table;
  }
}

// Whatever the serializer writes, the reader parses back whole without
// compiling it: random tables of every kind of key and value the text holds
// (strings of any bytes, numbers from the least denormal to the infinities,
// -0 and NaN), nested a few deep.
TEST_F(PersistenceTest, TheReaderParsesWhateverTheSerializerWrites) {
  ASSERT_EQ(run("compiled = 0\n"
                "local realLoadstring = loadstring\n"
                "loadstring = function(...) compiled = compiled + 1 return realLoadstring(...) end\n"
                "do\n" +
                readDemoBundleFile("scenes/common/tables.lua") + "\nend\nloadstring = realLoadstring"),
            "");
  ASSERT_EQ(run(R"lua(
math.randomseed(51)
local numbers = {0, -1 / math.huge, 1, -1, 2^53, -2^53 - 2, 0.1, 1/3, -2.5e-300, 2^-1074,
                 1.7976931348623157e308, 1/0, -1/0}
local function randomString()
  local bytes = {}
  for i = 1, math.random(0, 12) do bytes[i] = string.char(math.random(0, 255)) end
  return table.concat(bytes)
end
local function randomScalar(asKey)
  local pick = math.random(asKey and 3 or 4)
  if pick == 1 then return math.random(2) == 1 end
  if pick == 2 then
    if math.random(2) == 1 then return math.random(-1000, 1000) end
    return numbers[math.random(#numbers)] * (math.random(2) == 1 and 1 or math.random())
  end
  if pick == 3 then return randomString() end
  return 0 / 0
end
local function randomTable(depth)
  local t = {}
  for i = 1, math.random(0, 3) do t[i] = randomScalar(false) end
  for i = 1, math.random(0, 6) do
    local key = randomScalar(true)
    if key == key then
      t[key] = (depth < 4 and math.random(4) == 1) and randomTable(depth + 1) or randomScalar(false)
    end
  end
  return t
end
local function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then
    if a ~= a then return b ~= b end
    return a == b and (a ~= 0 or 1 / a == 1 / b)
  end
  for key, value in pairs(a) do if not same(value, b[key]) then return false end end
  for key in pairs(b) do if a[key] == nil then return false end end
  return true
end
differ = 0
for round = 1, 500 do
  local original = randomTable(1)
  if not same(original, table.unserialize((table.serialize(original)))) then differ = differ + 1 end
end
)lua"),
            "");
  EXPECT_EQ(eval("differ, compiled"), "0, 0");
}

// A table nested deeper than Lua's parser could read back is refused when it
// is synced or stored, with a warning naming its key, and the store keeps its
// old value; one at the deepest nesting taken reads back, a -1/0 at its
// bottom adding levels of its own.
TEST_F(PersistenceTest, TablesNestedPastWhatCanBeReadAreRefused) {
  ASSERT_EQ(run("function nested(depth) local t = {-1/0} for i = 2, depth do t = {t} end return t end\n"
                "function depthOf(t) local depth = 0 while type(t) == 'table' do depth, t = depth + 1, t[1] end "
                "return depth, t end"),
            "");
  const std::string refused =
      "Warning: PersistentData: \"deep\" not stored, it could not be read back: its tables nest more than 150 "
      "deep\n";
  const struct {
    const char* code;
    const char* expectedLog;  // null: stored
  } cases[] = {
      {"persistence.cave.deep = nested(150)", nullptr},
      {"persistence.cave.deep = nested(151)", refused.c_str()},
      {"persistence.cave.deep = nested(300)", refused.c_str()},
      {"persistence.cave.volatile.deep = nested(300)", refused.c_str()},
      {"P:setScene('cave') P:setTable('deep', table.serialize(nested(300)), true)", refused.c_str()},
  };
  enterScene("cave");
  for (const auto& c : cases) {
    store->reset();
    store->setScene("cave");
    store->setTable("deep", "{[1]=\"old\"}", true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(c.code), "") << c.code;
    store->syncLuaTables();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expectedLog != nullptr ? c.expectedLog : "") << c.code;
    saveAndReload();
    EXPECT_EQ(eval("depthOf(persistence.cave.deep)"), c.expectedLog != nullptr ? "1, old" : "150, -inf") << c.code;
  }
}

// Keys and texts are taken whole, byte 0 included: another key is never
// touched, and what the save file cannot hold is refused naming the whole key.
TEST_F(PersistenceTest, KeysAndTextsHoldingByteZeroAreTakenWhole) {
  const Case cases[] = {
      {"persistence.cave['k\\0other'] = 'x'", ""},
      {"persistence.cave.name = 'a\\0b'", ""},
      {"P:setScene('cave') P:setTable('bag\\0', '{[1]=\"t\\\\000u\"}', true)", ""},
      {"P:setScene('cave\\0deep') P:set('depth', 3, true)", ""},
      {"persistence.cave['k\\0=x'] = 5",
       "Warning: PersistentData: \"k\\000=x\" not stored, the save file could not keep it whole: the key holds "
       "\"=\"\n"},
      {"persistence.cave.note = 'a\\0\\2'",
       "Warning: PersistentData: \"note\" not stored, the save file could not keep it whole: the text holds byte 2\n"},
  };
  enterScene("cave");
  store->setScene("cave");
  store->set("k", std::string("first"), true);
  for (const Case& c : cases) EXPECT_EQ(logged(c.code), c.expected) << c.code;
  // Methods echo their strings whole.
  EXPECT_EQ(eval("select('#', P:getString('name')), #P:getString('name'), #select(2, P:getString('k\\0other'))"),
            "2, 3, 7");
  saveAndReload();
  const Case kept[] = {
      {"persistence.cave.k", "first"},
      {"persistence.cave['k\\0other']", "x"},
      {"persistence.cave.name == 'a\\0b'", "true"},
      {"persistence.cave['bag\\0'][1] == 't\\0u'", "true"},
      {"persistence.cave.note, persistence.cave['k\\0=x'], persistence.cave.depth", "nil, nil, nil"},
      {"persistence['cave\\0deep'].depth", "3"},
  };
  for (const Case& c : kept) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

// The save file ends a table's text at byte 5 and has no lengths: a table
// holding any byte, in its strings or its keys, still comes back whole.
TEST_F(PersistenceTest, TablesHoldingControlBytesComeBackWholeFromTheSaveFile) {
  enterScene("cave");
  const char* table = "{'a\\5b', name = 'Ada\\2Lovelace', ['k\\1\\0'] = {'\\r\\n\\127\\31', 2}}";
  EXPECT_EQ(run(std::string("persistence.cave.bag = ") + table + " original = " + table), "");
  store->syncLuaTables();
  store->setScene("cave");
  EXPECT_EQ(store->getTable("bag").find_first_of(std::string("\x00\x01\x02\x05\r\n\x1f\x7f", 8)),
            std::string::npos);
  saveAndReload();
  EXPECT_EQ(eval("persistence.cave.bag[1] == original[1], persistence.cave.bag.name == original.name, "
                 "persistence.cave.bag['k\\1\\0'][1] == original['k\\1\\0'][1], persistence.cave.bag['k\\1\\0'][2]"),
            "true, true, true, 2");
}

// Numbers in a saved table read back as the same doubles, the infinities and
// NaN included.
TEST_F(PersistenceTest, NumbersInTablesComeBackAsTheyWere) {
  enterScene("cave");
  const char* table = "{0.1 + 0.2, 1/3, -2^-1074, 2^53, 1/0, -1/0, 0/0, [1/0] = 'far'}";
  EXPECT_EQ(run(std::string("persistence.cave.bag = ") + table + " original = " + table), "");
  store->syncLuaTables();
  store->setScene("cave");
  const std::string text = store->getTable("bag");
  EXPECT_EQ(run("persistence.cave.bag = nil"), "");
  store->setTable("bag", text, true);
  EXPECT_EQ(eval("persistence.cave.bag[1] == original[1], persistence.cave.bag[2] == original[2], "
                 "persistence.cave.bag[3] == original[3], persistence.cave.bag[4] == original[4], "
                 "persistence.cave.bag[5], persistence.cave.bag[6], persistence.cave.bag[7] ~= persistence.cave.bag[7], "
                 "persistence.cave.bag[1/0]"),
            "true, true, true, true, inf, -inf, true, far");
}

// Calls whose results are C++ strings or copies, or whose text arguments are
// numbers, made while the heap is past its budget: each fails with "not
// enough memory", and the strings and copies they made are freed
// (LeakSanitizer checks), 300 calls of a megabyte each.
TEST_F(PersistenceTest, ResultsPushedIntoAFullHeapAreNotLeaked) {
  store->set("big", std::string(1 << 20, 'x'), false);
  store->setTable("bigTable", "return {'" + std::string(1 << 20, 'y') + "'}", false);
  // The calls run once first, so the stacks have grown and the table of
  // failures has its keys; with the collector stopped nothing shrinks again.
  ASSERT_EQ(run("hog = {} for i = 1, 320 do hog[i] = string.rep('x', 65536) .. i end\n"
                "v = Vesk.Vector3(1, 2, 3)\n"
                "failures = {getString = false, getTable = false, copy = false, new = false, text = false}\n"
                "longKey = string.rep('k', 64)\n"
                "function try(name, f, ...) local ok, e = pcall(f, ...) if not ok then failures[name] = e end end\n"
                "function hammer() for i = 1, 300 do\n"
                "  try('getString', P.getString, P, 'big') try('getTable', P.getTable, P, 'bigTable')\n"
                "  try('copy', v.__add, v, v) try('new', Vesk.Vector3.new_local, Vesk.Vector3, 1, 2, 3)\n"
                "  try('text', P.setTable, P, longKey, 5, false)\n"
                "end end\n"
                "hammer() collectgarbage('collect') collectgarbage('stop')"),
            "");
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  lua->setMemoryBudget(Vesk::LuaManager::kSmallestMemoryBudget);  // below the 20 MB the heap holds
  // Called straight away: loading a chunk would need the heap.
  lua_getglobal(state(), "hammer");
  const int status = lua_pcall(state(), 0, 0, 0);
  lua->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
  EXPECT_EQ(status, 0) << lua_tostring(state(), -1);
  lua_settop(state(), 0);
  EXPECT_EQ(eval("failures.getString, failures.getTable, failures.copy, failures.new, failures.text"),
            "not enough memory, not enough memory, not enough memory, not enough memory, not enough memory");
  EXPECT_EQ(run("hog = nil collectgarbage('restart') collectgarbage('collect')"), "");
  EXPECT_EQ(eval("#P:getString('big'), (v + v).z"), "1048576, 6");
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(PersistenceTest, NoSyncBeforeTheFirstSceneSwitch) {
  EXPECT_EQ(run("persistence.common.bag = {'rope'}"), "");
  store->syncLuaTables();
  store->setScene("common");
  EXPECT_FALSE(store->hasTable("bag"));
}

TEST_F(PersistenceTest, WritingNilOverAHeldTableRemovesItFromTheStore) {
  enterScene("cave");
  store->setTable("bag", "return {'rope'}", true);
  EXPECT_EQ(eval("persistence.cave.bag[1]"), "rope");
  EXPECT_EQ(run("persistence.cave.bag = nil"), "");
  store->syncLuaTables();
  store->setScene("cave");
  EXPECT_FALSE(store->hasTable("bag"));
  EXPECT_EQ(eval("persistence.cave.bag"), "nil");
  // A number over a held table replaces it in the store too.
  EXPECT_EQ(run("persistence.cave.list = {1} persistence.cave.list = 7"), "");
  store->syncLuaTables();
  store->setScene("cave");
  EXPECT_FALSE(store->hasTable("list"));
  EXPECT_EQ(store->getFloat("list"), 7.0f);
}

TEST_F(PersistenceTest, ResetEmptiesTheScenesAndDropsTheTablesScriptsHeld) {
  enterScene("cave");
  store->set("depth", 2.0f, true);
  EXPECT_EQ(run("persistence.cave.bag = {'rope'} old = persistence.cave"), "");
  EXPECT_EQ(run("persistence:reset()"), "");
  EXPECT_TRUE(store->hasScene("cave"));
  EXPECT_EQ(eval("persistence.cave.depth, persistence.cave.bag, persistence.cave == old"), "nil, nil, false");
  store->syncLuaTables();
  store->setScene("cave");
  EXPECT_FALSE(store->hasTable("bag"));
}

// A reset makes the new proxy from what the state's first one took when the
// state was made: scene globals named like what the proxy calls, texts or
// functions, leave reading, writing and syncing through "persistence" as
// they were (a reset ran the proxy text again with them, which made a
// broken proxy, or one whose sync failed or was lost).
TEST_F(PersistenceTest, AResetMakesTheProxyFromWhatTheFreshStateHeld) {
  const char* names[] = {"type",     "rawget", "rawset", "getmetatable", "setmetatable", "next", "pairs",
                         "ipairs",   "tostring", "pcall", "tolua",       "string",       "table", "Vesk",
                         "persistence"};
  const char* values[] = {"'door'", "function() end"};
  enterScene("cave");
  store->setScene("dell");
  for (const char* name : names) {
    for (const char* value : values) {
      const std::string global = std::string(name) + " = " + value;
      store->reset();
      ASSERT_EQ(run("original = " + std::string(name) + " " + global + " P:reset()"), "") << global;
      store->setScene("cave");
      store->setTable("map", "{[1]=\"north\"}", true);
      std::string log = logged("persistence.cave.bag = {'rope'} persistence.dell.lamp = {1} "
                               "persistence.cave.depth = 3 persistence.lit = true "
                               "read = persistence.cave.map[1] .. ' ' .. persistence.cave.depth");
      testing::internal::CaptureStdout();
      store->syncLuaTables();
      log += testing::internal::GetCapturedStdout();
      ASSERT_EQ(run(std::string(name) + " = original"), "") << global;
      EXPECT_EQ(log, "") << global;
      EXPECT_EQ(eval("read"), "north 3") << global;
      store->setScene("cave");
      EXPECT_EQ(store->getTable("bag"), "{[1]=\"rope\"}") << global;
      EXPECT_EQ(store->getFloat("depth"), 3.0f) << global;
      EXPECT_TRUE(store->getBool("lit")) << global;
      store->setScene("dell");
      EXPECT_EQ(store->getTable("lamp"), "{[1]=1}") << global;
    }
  }
}

TEST_F(PersistenceTest, EveryNewStateGetsAFreshProxy) {
  store->setScene("cave");
  store->set("depth", 4.0f, true);
  testing::internal::CaptureStdout();
  Vesk::LuaManager::getSingleton()->resetState();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(eval("tolua.type(persistence), persistence.cave.depth"), "Vesk::PersistentData, 4");
}

}  // namespace
