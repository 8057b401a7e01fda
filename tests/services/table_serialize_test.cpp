// The demo bundle's table.serialize, which writes the text of every table the
// save store keeps: the text of each kind of key and value, and what it
// writes and notes however deep and long the table. And its table.unserialize
// on the texts of older saves and of other shapes: escapes as Lua's lexer
// reads them, and the budgets a text of another shape runs within.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lua_manager_fixture.h"
#include "services/event_manager.h"
#include "services/persistent_data.h"
#include "source_folder.h"

namespace {

class TableSerializeTest : public LuaManagerTest {
 protected:
  TableSerializeTest() {
    EXPECT_EQ(logged([&] { lua->executeString(readDemoBundleFile("scenes/common/tables.lua").c_str(), "tables"); }),
              "");
  }

  // table.serialize's text of the table the expression makes, then what it
  // left out, or why it wrote nothing.
  std::string serialized(const std::string& table) {
    const std::string out = logged([&] {
      lua->executeString(("local text, note = table.serialize(" + table +
                          ") result = tostring(text) .. ' | ' .. (type(note) == 'table' and table.concat(note, '; ') "
                          "or tostring(note))")
                             .c_str());
    });
    return out.empty() ? global("result") : out;
  }
};

// The text is the save format, so it stays what it was: numbers as integers
// up to 2^53 and with 17 digits past it, strings quoted with every control
// byte, quote and backslash escaped, the sequence in order among the other
// numbers, and every key kind by kind.
TEST_F(TableSerializeTest, EveryKindOfKeyAndValueIsWrittenAsTheSaveFormatHasIt) {
  const struct {
    const char* table;
    const char* expected;
  } cases[] = {
      {"{1023, 1024, 0, -1 / math.huge, -7, 0.5, 2^53 - 1, 2^53, -2^53 + 1, 1e15, 1/0, -1/0, 0/0}",
       "{[1]=1023,[2]=1024,[3]=0,[4]=-0,[5]=-7,[6]=0.5,[7]=9007199254740991,[8]=9007199254740992,"
       "[9]=-9007199254740991,[10]=1000000000000000,[11]=(1/0),[12]=(-1/0),[13]=(0/0)} | nil"},
      {"{[1023] = 'a', [1024] = 'b', [0] = 'c', [-1] = 'd', [2.5] = 'e', [2^60] = 'f', [-1/0] = 'g'}",
       "{[(-1/0)]=\"g\",[-1]=\"d\",[0]=\"c\",[2.5]=\"e\",[1023]=\"a\",[1024]=\"b\","
       "[1.152921504606847e+18]=\"f\"} | nil"},
      {"{'plain', 'a\"b', 'back\\\\slash', 'nul\\0and\\5five', '\\n\\127'}",
       "{[1]=\"plain\",[2]=\"a\\\"b\",[3]=\"back\\\\slash\",[4]=\"nul\\000and\\005five\",[5]=\"\\010\\127\"} | nil"},
      {"{['a\"key'] = 1, ['\\1'] = 2, [''] = 3, [true] = 4, [false] = 5}",
       "{[false]=5,[true]=4,[\"\"]=3,[\"\\001\"]=2,[\"a\\\"key\"]=1} | nil"},
      {"{10, 20, 30, [2.5] = 25, [0] = 0, [5] = 50, x = {true, {}}}",
       "{[0]=0,[1]=10,[2]=20,[2.5]=25,[3]=30,[5]=50,[\"x\"]={[1]=true,[2]={}}} | nil"},
      {"{1, print, 3, {4, print}, [print] = 5}",
       "{[1]=1,[3]=3,[4]={[1]=4}} | a function key; the function at [2]; the function at [4][2]"},
      {"{}", "{} | nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(serialized(c.table), c.expected) << c.table;
}

// What the serializer and the reader use is taken when tables.lua loads, so
// a scene that sets any global of a fresh state (every standard global and
// library, tolua and Vesk) to another value, or every field of a library,
// changes neither the text of a table nor what a text of each shape reads
// back as: a counting lesson's "math = 0" made every table holding a
// fraction fail.
TEST_F(TableSerializeTest, NoGlobalOrLibraryFieldAScriptSetsChangesWhatIsWrittenOrRead) {
  lua->executeString(R"(
do
  local serialize, unserialize = table.serialize, table.unserialize
  local type, pairs, ipairs, pcall, tostring = type, pairs, ipairs, pcall, tostring
  local function same(a, b)
    if type(a) ~= "table" or type(b) ~= "table" then return a == b or (a ~= a and b ~= b) end
    for key, value in pairs(a) do
      if not same(value, b[key]) then return false end
    end
    for key in pairs(b) do
      if a[key] == nil then return false end
    end
    return true
  end
  local value = {0.5, -0.25, 1 / 0, -1 / 0, 0 / 0, 2 ^ 53 + 2, 5e-324, 'a\n"b"\\', [2.5] = true, [true] = false,
                 bag = {"lamp", 1.5, {}}}
  -- The serializer's text, an older save's string, and a text of another shape.
  local texts = {serialize(value), '{[1]="a\\\nb",[2]=1.5}', 'return {1.5, "x", {y = 2}}'}
  local expected = {}
  for i, text in ipairs(texts) do expected[i] = unserialize(text) end
  -- "same" when the text and every table read back are those of the
  -- untouched globals, else what differs.
  function sameAsUntouched()
    local written, text = pcall(serialize, value)
    if not written or text ~= texts[1] then return "table.serialize gave " .. tostring(text) end
    for i, each in ipairs(texts) do
      local read, back, problem = pcall(unserialize, each)
      if not read or not same(back, expected[i]) then
        return "table.unserialize(" .. each .. ") gave " .. tostring(back) .. ", " .. tostring(problem)
      end
    end
    return "same"
  end
end
)");
  ASSERT_EQ(logged([&] { lua->executeString("result = sameAsUntouched()"); }), "");
  ASSERT_EQ(global("result"), "same");
  const std::string globals[] = {
      "_G", "_VERSION", "assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable",
      "ipairs", "load", "loadfile", "loadstring", "module", "newproxy", "next", "pairs", "pcall", "print",
      "rawequal", "rawget", "rawset", "require", "select", "setfenv", "setmetatable", "tonumber", "tostring",
      "type", "unpack", "xpcall", "coroutine", "debug", "io", "math", "os", "package", "string", "table",
      "tolua", "Vesk"};
  // The table names every global of the state but the test's own.
  std::string listed = "listed = {sameAsUntouched = true, result = true, listed = true, unlisted = true, ";
  for (const std::string& name : globals) listed += "['" + name + "'] = true, ";
  lua->executeString((listed + "} unlisted = '' for name in pairs(_G) do "
                               "if not listed[name] then unlisted = unlisted .. ' ' .. tostring(name) end end")
                         .c_str());
  EXPECT_EQ(global("unlisted"), "");
  for (const std::string& name : globals) {
    for (const char* value : {"0", "{}"}) {
      EXPECT_EQ(logged([&] {
                  lua->executeString(
                      ("local kept = " + name + " " + name + " = " + value + " result = sameAsUntouched() " + name +
                       " = kept")
                          .c_str());
                }),
                "")
          << name << " = " << value;
      EXPECT_EQ(global("result"), "same") << name << " = " << value;
    }
  }
  for (const char* library : {"coroutine", "debug", "io", "math", "os", "package", "string", "table"}) {
    lua->executeString((std::string("local library, kept = ") + library +
                        ", {} for key, value in pairs(library) do kept[key] = value end "
                        "for key in pairs(kept) do library[key] = 0 end result = sameAsUntouched() "
                        "for key, value in pairs(kept) do library[key] = value end")
                           .c_str());
    EXPECT_EQ(global("result"), "same") << "every field of " << library;
  }
}

// A key's path is made only for a note or an error: a table nested 2,000
// deep under keys of 1,000 bytes is a text of 2 MB, while the paths of all
// its levels would take 2 GB. Where a note or an error needs the path, it
// names every key on the way.
TEST_F(TableSerializeTest, DeepTablesWithLongKeysAreWrittenInMemoryInProportionToTheirText) {
  lua->executeString(R"(
key = string.rep("k", 1000)
function nested(bottom)
  local top = bottom
  for i = 1, 2000 do top = {[key] = top} end
  return top
end
opening, closing, path = string.rep('{["' .. key .. '"]=', 2000), string.rep("}", 2000), string.rep('["' .. key .. '"]', 2000)
function check(value, expected)
  local text, note = table.serialize(value)
  if text ~= expected[1] then return "text " .. (text and #text or tostring(note)) end
  if type(note) == "table" then note = note[1] end
  if note ~= expected[2] then return "note " .. #tostring(note) end
  return "as expected"
end
)");
  const struct {
    const char* bottom;
    const char* expected;
  } cases[] = {
      {"{}", "{opening .. '{}' .. closing}"},
      {"{1, print}", "{opening .. '{[1]=1}' .. closing, 'the function at ' .. path .. '[2]'}"},
  };
  for (const auto& c : cases) {
    lua->executeString((std::string("result = check(nested(") + c.bottom + "), " + c.expected + ")").c_str());
    EXPECT_EQ(global("result"), "as expected") << c.bottom;
  }
  lua->executeString(R"(
local bottom = {}
local top = nested(bottom)
bottom.up = top
local text, problem = table.serialize(top)
result = text == nil and problem == "the table holds itself at " .. path .. '["up"]' and "refused" or tostring(problem)
)");
  EXPECT_EQ(global("result"), "refused");
}

// What is left out of a table costs no more than what names it: a table
// nested 100 deep under keys of 1,000 bytes whose innermost table holds a
// note and 3,000 references to a function is written with its note in a
// heap of 32 MB, where a path for each of them would take 300 MB. The note
// names the first ten left out in writing order (sorted) and counts them
// all; keys are noted by kind, so the same ten are named whatever order
// pairs takes.
TEST_F(TableSerializeTest, WhatIsLeftOutIsCountedAndTheFirstFewAreNamed) {
  lua->setMemoryBudget(size_t{32} << 20);
  lua->executeString(R"(
key = string.rep("k", 1000)
local path = string.rep('["' .. key .. '"]', 100)
function deep()
  local top = {note = "kept"}
  for i = 1, 3000 do top[i] = print end
  for i = 1, 100 do top = {[key] = top} end
  return top
end
deepText = string.rep('{["' .. key .. '"]=', 100) .. '{["note"]="kept"}' .. string.rep("}", 100)
deepNames = {}
for i = 1, 10 do deepNames[i] = "the function at " .. path .. "[" .. i .. "]" end
table.sort(deepNames)
function oddKeys()
  local t = {1}
  for i = 1, 20 do t[function() end], t[{}] = i, i end
  return t
end
oddKeysNames = {}
for i = 1, 10 do oddKeysNames[i] = "a function key" end
function check(value, text, names, count)
  local written, note = table.serialize(value)
  if written ~= text then return "text " .. (written and #written or tostring(note)) end
  if type(note) ~= "table" then return "note " .. tostring(note) end
  if note.count ~= count then return "count " .. tostring(note.count) end
  if #note ~= #names then return #note .. " named" end
  for i = 1, #names do
    if note[i] ~= names[i] then return "name " .. i .. ": " .. tostring(note[i]):sub(1, 40) end
  end
  return "as expected"
end
)");
  const struct {
    const char* name;
    const char* check;
  } cases[] = {
      {"deep", "check(deep(), deepText, deepNames, 3000)"},
      {"keys", "check(oddKeys(), '{[1]=1}', oddKeysNames, 40)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] { lua->executeString((std::string("result = ") + c.check).c_str()); }), "") << c.name;
    EXPECT_EQ(global("result"), "as expected") << c.name;
  }
  lua->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
}

// A store whose scripts hold the bundle's serializer and reader, synced as
// after a scene switch.
class TableStoreTest : public TableSerializeTest {
 protected:
  TableStoreTest() {
    Vesk::EventManager::initialise();
    Vesk::PersistentData::initialise();
    store = Vesk::PersistentData::getSingleton();
    store->setSceneSource([] { return true; });
    store->setScene("cave");
    lua->resetState();
    EXPECT_EQ(logged([&] { lua->executeString(readDemoBundleFile("scenes/common/tables.lua").c_str(), "tables"); }),
              "");
  }
  ~TableStoreTest() override {
    Vesk::PersistentData::shutdown();
    Vesk::EventManager::shutdown();
  }

  Vesk::PersistentData* store = nullptr;
};

// The warning about what a held table left out names the first three and
// counts the others, each name cut to its start and end when it is long, so
// that a path 100 deep under keys of 1,000 bytes makes a line of a few
// hundred bytes (it made one of 300 KB); the table is stored with what it
// could hold. A scene's own serializer that gives a plain list is counted by
// its length.
TEST_F(TableStoreTest, TheWarningAboutWhatWasLeftOutIsALineOfReadableLength) {
  const std::string prefix = "Warning: PersistentData: \"bag\" of scene \"cave\" left out what its text cannot hold: ";
  std::string deepStored;
  for (int i = 0; i < 100; ++i) deepStored += "{[\"" + std::string(1000, 'k') + "\"]=";
  deepStored += "{[\"note\"]=\"kept\"}" + std::string(100, '}');
  const auto deepName = [](const std::string& index) {
    const std::string end = "\"][" + index + "]";
    return "the function at [\"" + std::string(42, 'k') + " ... " + std::string(56 - end.size(), 'k') + end;
  };
  const struct {
    const char* name;
    const char* code;
    std::string warning;
    std::string stored;
  } cases[] = {
      {"deep",
       "local top = {note = 'kept'} for i = 1, 3000 do top[i] = print end "
       "for i = 1, 100 do top = {[string.rep('k', 1000)] = top} end persistence.cave.bag = top",
       prefix + deepName("10") + "; " + deepName("1") + "; " + deepName("2") + "; and 2997 more\n",
       deepStored},
      {"a plain list",
       "table.serialize = function() return '{}', {'a', 'b', 'c', 'd', 'e'} end persistence.cave.bag = {}",
       prefix + "a; b; c; and 2 more\n", "{}"},
  };
  for (const auto& c : cases) {
    store->setScene("cave");
    store->unsetAll();
    EXPECT_EQ(logged([&] { lua->executeString(c.code); }), "") << c.name;
    EXPECT_EQ(logged([&] { store->syncLuaTables(); }), c.warning) << c.name;
    store->setScene("cave");
    EXPECT_EQ(store->getTable("bag"), c.stored) << c.name;
  }
}

// A warning that a table was not stored, or could not be read back, is a
// line of readable length however long the error it names, cut as the
// names of what a table left out are, and it begins with what happened: a
// table 100 deep under keys of 1,000 bytes that holds itself (its path made
// a line of 100 KB), and a text whose reader's error quotes a string of a
// megabyte.
TEST_F(TableStoreTest, AWarningAboutATableNotStoredOrReadIsALineOfReadableLength) {
  const std::string prefix = "Warning: PersistentData: \"bag\" of scene \"cave\" ";
  const struct {
    const char* name;
    std::string stored;  // the text the store holds first
    const char* code;
    std::string warning;
  } cases[] = {
      {"a table that holds itself", "",
       "local top = {} local inner = top for i = 1, 100 do local t = {} inner[string.rep('k', 1000)] = t inner = t end "
       "inner.up = top persistence.cave.bag = top",
       prefix + "not stored: the table holds itself at [\"" + std::string(32, 'k') + " ... " + std::string(48, 'k') +
           "\"][\"up\"]\n"},
      {"an error quoting a long string", "return {\"" + std::string(1 << 20, 'x') + "\n\"}",
       "local _ = persistence.cave.bag",
       prefix + "could not be read back as a table: save table:1: unfinished string near '\"" +
           std::string(21, 'x') + " ... " + std::string(55, 'x') + "'\n"},
  };
  for (const auto& c : cases) {
    store->setScene("cave");
    store->unsetAll();
    if (!c.stored.empty()) store->setTable("bag", c.stored, true);
    std::string log = logged([&] { lua->executeString(c.code); });
    log += logged([&] { store->syncLuaTables(); });
    EXPECT_EQ(log, c.warning) << c.name;
    lua->executeString("persistence.cave.bag = nil");
  }
}

// A stored text that does not read back for any reason but a full heap is
// damage: before the script that read it gets nil, the store hands the
// damaged-text keeper the key and the text, and the warning says what the
// keeper did (the text of a flipped bit was passed over as any other). A
// heap too full to read the text says nothing about it, and a volatile
// text is in no save. The store keeps the text in every case.
TEST_F(TableStoreTest, ATextThatDoesNotReadBackButForAFullHeapIsHandedToTheDamagedTextKeeper) {
  lua->setMemoryBudget(std::size_t{32} << 20);
  std::vector<std::string> kept;
  store->setDamagedTextKeeper([&kept](std::string_view key, const std::string& text) {
    kept.push_back(std::string(key) + " " + text);
    return std::string("; the keeper kept it");
  });
  const std::string flipped = "{[1]=\"lamp\",[2]=\"key\",[3]=\"map\"|";
  const struct {
    const char* name;
    std::string text;
    bool persistent;
    const char* problem;
    bool damaged;
  } cases[] = {
      {"a flipped bit", flipped, true, "save table:1: '}' expected near '|'", true},
      {"a text that gives no table", "return 5", true, "the text gives a number, not a table", true},
      {"a text that never ends", "while true do end", true, "save table runs too long", true},
      {"a text that fills the heap",
       "--" + std::string(1 << 20, 'x') + "\nlocal list = {} while true do list[#list + 1] = {} end", true,
       "not enough memory", false},
      {"a volatile text", flipped, false, "save table:1: '}' expected near '|'", false},
  };
  for (const auto& c : cases) {
    kept.clear();
    store->setScene("cave");
    store->unsetAll();
    store->setTable("bag", c.text, c.persistent);
    EXPECT_EQ(logged([&] { lua->executeString("first = persistence.cave.bag"); }),
              std::string("Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: ") +
                  c.problem + (c.damaged ? "; the keeper kept it" : "") + "\n")
        << c.name;
    EXPECT_EQ(global("first"), "nil") << c.name;
    EXPECT_EQ(store->getTable("bag"), c.text) << c.name;
    EXPECT_EQ(kept, c.damaged ? std::vector<std::string>{"bag " + c.text} : std::vector<std::string>{}) << c.name;
  }
}

// Strings as older saves wrote them ("%q": a backslash before each line
// end) and every other escape Lua's lexer takes read back as Lua reads them,
// parsed, never compiled; a literal Lua refuses (a line end no backslash
// comes before, a code past 255) leaves the text to be compiled, which Lua
// refuses too.
TEST_F(TableSerializeTest, EveryEscapeReadsBackAsLuaReadsIt) {
  lua->executeString(("compiled = 0\n"
                      "local realLoadstring = loadstring\n"
                      "loadstring = function(...) compiled = compiled + 1 return realLoadstring(...) end\n"
                      "do\n" +
                      readDemoBundleFile("scenes/common/tables.lua") + "\nend\nloadstring = realLoadstring")
                         .c_str());
  lua->executeString(R"(
-- "as Lua reads it", "refused", or what differs.
function readBack(literal)
  local text = '{[1]="' .. literal .. '"}'
  local chunk = loadstring("return " .. text)
  local expected = chunk and chunk()[1]
  compiled = 0
  local value = table.unserialize(text)
  if (value and value[1]) ~= expected then return "read " .. string.format("%q", tostring(value and value[1])) end
  if (compiled > 0) ~= (expected == nil) then return "compiled " .. compiled end
  return expected == nil and "refused" or "as Lua reads it"
end
)");
  const struct {
    const char* literal;  // Lua text of the literal's bytes
    const char* expected;
  } cases[] = {
      {"'a\\\\\\nb\\\\\\n'", "as Lua reads it"},
      {"'\\\\\\r\\n\\\\\\n\\r\\\\\\r'", "as Lua reads it"},
      {"'\\\\\\n12\\\\\\r\\n3\\\\\\n\\\\\\n'", "as Lua reads it"},
      {"'\\\\\\n12\\\\\\r3\\\\\\\\\\\\n'", "as Lua reads it"},
      {"'\\\\065\\\\\\n\\\\0\\\\\\\\\\\\\"\\\\q\\\\t\\\\255'", "as Lua reads it"},
      {"'a\\nb'", "refused"},
      {"'\\nb'", "refused"},
      {"'a\\rb'", "refused"},
      {"'\\\\\\n\\n'", "refused"},
      {"'\\\\\\r\\r'", "refused"},
      {"'\\\\\\r\\n\\r'", "refused"},
      {"'\\\\\\n\\r\\n'", "refused"},
      {"'\\\\\\\\\\n'", "refused"},
      {"'\\\\\"\\n'", "refused"},
      {"'\\\\t\\n'", "refused"},
      {"'\\\\1\\n'", "refused"},
      {"'\\\\256'", "refused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] { lua->executeString((std::string("result = readBack(") + c.literal + ")").c_str()); }), "")
        << c.literal;
    EXPECT_EQ(global("result"), c.expected) << c.literal;
  }
}

// A text of another shape is held to its memory budget (16 MB and 64 bytes
// a byte of it) from its first instruction, what it gives back included: a
// text that doubles a string, or joins ten of it, past the budget before
// the hook's first look at a thousand instructions used to give back a table
// holding 64 or 24 MB.
TEST_F(TableSerializeTest, ATextOfAnotherShapeIsHeldToItsMemoryBudgetFromItsFirstInstruction) {
  const char* texts[] = {
      "local s = 'xxxxxxxx' for i = 1, 23 do s = s .. s end return {s}",
      "local s = 'xxxxxxxxxxxxxxxxxxxxxxxx' for i = 1, 6 do s = s .. s .. s .. s .. s .. s .. s .. s .. s .. s end "
      "return {s}",
  };
  for (const char* text : texts) {
    lua->executeString((std::string("local value, problem = table.unserialize(\"") + text +
                        "\") result = tostring(value) .. ', ' .. tostring(problem)")
                           .c_str());
    EXPECT_EQ(global("result"), "nil, save table is too large") << text;
  }
}

// Lua that loads the bundle's serializer under a processor clock of the
// test's own: clock defines debug.sethook and os.clock, with the real ones at
// hand as realSethook and realClock, and they are put back once it is loaded.
std::string bundleWithClock(const std::string& clock) {
  return "local realSethook, realClock = debug.sethook, os.clock\n" + clock + "do\n" +
         readDemoBundleFile("scenes/common/tables.lua") + "\nend\ndebug.sethook, os.clock = realSethook, realClock\n";
}

// Lua expressions of texts of another shape that compare a long string
// with itself for ever: a 4 MB string they build, a 2 MB one they hold.
constexpr const char* kComparesAStringItBuilds =
    "'local s = \"' .. string.rep('x', 2^16) .. '\" for i = 1, 6 do s = s .. s end "
    "local x while true do ' .. string.rep('x = s < s ', 64) .. 'end'";
constexpr const char* kComparesALongConstant =
    "'local s = \"' .. string.rep('x', 2^21) .. '\" local x while true do ' .. string.rep('x = s < s ', 64) .. 'end'";

// A text of another shape is refused within about a second of processor
// time whatever its instructions read. An instruction may take as long as
// the string it reads (s < s compares the whole of s), so a processor clock
// stands in that moves, for each instruction the hook lets run, a
// nanosecond a byte of what the text could read: its text, or the memory
// it holds. A text that builds a 4 MB string and compares it with itself,
// and one that compares a 2 MB constant with itself, used to run a
// thousand instructions between two looks at the clock, some eight seconds
// and two.
TEST_F(TableSerializeTest, ATextOfAnotherShapeIsRefusedWithinASecondWhateverItsInstructionsRead) {
  lua->executeString((bundleWithClock("seconds, start, textLength = 0, 0, 0\n"
                                       "function debug.sethook(thread, hook, mask, count)\n"
                                       "  return realSethook(thread, function(...)\n"
                                       "    local held = collectgarbage('count') * 1024 - start\n"
                                       "    seconds = seconds + count * 1e-9 * math.max(textLength, held)\n"
                                       "    return hook(...)\n"
                                       "  end, mask, count)\n"
                                       "end\n"
                                       "function os.clock() return seconds end\n") +
                      "function refusal(text)\n"
                      "  collectgarbage() seconds, start, textLength = 0, collectgarbage('count') * 1024, #text\n"
                      "  local value, problem = table.unserialize(text)\n"
                      "  return tostring(problem), seconds\n"
                      "end\n")
                         .c_str());
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"a string it builds", kComparesAStringItBuilds},
      {"a long constant", kComparesALongConstant},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] {
                lua->executeString((std::string("problem, refusedAt = refusal(") + c.text + ")").c_str());
              }),
              "")
        << c.name;
    EXPECT_EQ(global("problem"), "save table runs too long") << c.name;
    EXPECT_LE(std::stod(global("refusedAt")), 1.25) << c.name;
  }
}

// A text of another shape is refused within 2 s of processor time whatever
// its instructions cost, and the clock is looked at a tenth of a second
// apart or so. An instruction may cost 10 ns a byte of the longest string it
// can read (s < s on a string of NUL bytes), so a processor clock stands in
// that the hook moves, for the instructions it let run, that much for the
// longest string the text could read when they began: one as long as the
// text, or as all the text held. The texts compare a string they build, a
// long constant, and an 80 MB string built in one join of a 2.5 MB one:
// looks at the clock after 128 MB of reads at 1 ns a byte let 1.2 to 2.5 s
// pass between two of them, and the last text compare its string once
// more, to 3.4 s.
TEST_F(TableSerializeTest, ATextOfAnotherShapeIsRefusedWithinTwoSecondsAtTheWorstCostOfWhatItReads) {
  lua->executeString((bundleWithClock("seconds, start, textLength, held, lastLook, longestGap = 0, 0, 0, 0, 0, 0\n"
                                       "function debug.sethook(thread, hook, mask, count)\n"
                                       "  start = collectgarbage('count') * 1024\n"
                                       "  return realSethook(thread, function(...)\n"
                                       "    seconds = seconds + count * 10e-9 * math.max(textLength, held)\n"
                                       "    held = collectgarbage('count') * 1024 - start\n"
                                       "    return hook(...)\n"
                                       "  end, mask, count)\n"
                                       "end\n"
                                       "function os.clock()\n"
                                       "  longestGap, lastLook = math.max(longestGap, seconds - lastLook), seconds\n"
                                       "  return seconds\n"
                                       "end\n") +
                      "function verdict(text)\n"
                      "  seconds, textLength, held, lastLook, longestGap = 0, #text, 0, 0, 0\n"
                      "  local value, problem = table.unserialize(text)\n"
                      "  return tostring(problem) .. (seconds <= 2 and ' within 2 s' or ' after ' .. seconds .. ' s')\n"
                      "    .. (longestGap <= 0.15 and ', looks at the clock a tenth of a second apart'\n"
                      "        or ', ' .. longestGap .. ' s between two looks at the clock')\n"
                      "end\n")
                         .c_str());
  const char* builtAtOnce = "'local s = \"' .. string.rep('x', 2.5 * 2^20) .. '\" local x while true do "
                            "local u = s' .. string.rep(' .. s', 31) .. ' x = u < u end'";
  for (const char* text : {kComparesAStringItBuilds, kComparesALongConstant, builtAtOnce}) {
    EXPECT_EQ(logged([&] { lua->executeString((std::string("result = verdict(") + text + ")").c_str()); }), "")
        << text;
    EXPECT_EQ(global("result"), "save table runs too long within 2 s, looks at the clock a tenth of a second apart")
        << text;
  }
}

}  // namespace
