// The save store's entries and both directions of the save file's bytes.
#include "services/persistent_data.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/fake/temporary_folder.h"
#include "services/lua_manager.h"
#include "services/save_buffer.h"
#include "services/table_text.h"
#include "core/atof_cases.h"

namespace {

using Vesk::PersistentData;
using Vesk::SaveBuffer;
// The result of a read whose header length agrees with the bytes behind it. A mismatch that can
// still be read gives Damaged, and a file that can't be read at all gives Unreadable.
constexpr SaveBuffer::ReadResult kWhole = SaveBuffer::ReadResult::Whole;

// Copies the bytes from index `from` to the end, zero bytes included, because the string is built
// from iterators and not from a C string. `from` must not exceed the size; the tests pass 12 to
// skip the header.
std::string text(const std::vector<uint8_t>& bytes, std::size_t from = 0) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
}

// Reads four bytes as a little-endian number, so 0C 00 00 00 gives 12. The top byte is widened to
// unsigned before its shift, since a byte promoted to int and shifted by 24 could reach the sign
// bit. The caller makes sure that `at + 3` is inside the vector.
uint32_t word(const std::vector<uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Gives a test its own freshly initialised store. The store is a process-wide singleton, so the
// destructor shuts it down to keep entries from leaking into the next test.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    PersistentData::initialise();
    store = PersistentData::getSingleton();
  }
  ~StoreTest() override { PersistentData::shutdown(); }

  // Returns the complete file, the 12 header bytes first and then the payload. The three buffer
  // calls must come in this order, as endWrite() hands out what was written since beginWrite().
  std::vector<uint8_t> saved() {
    SaveBuffer buffer;
    buffer.beginWrite();
    buffer.writeFrom(*store);
    return buffer.endWrite();
  }

  // Reads the bytes into a fresh store.
  SaveBuffer::ReadResult load(const std::vector<uint8_t>& bytes, std::string* problem = nullptr) {
    // Dropping the old singleton first means that whatever a test finds afterwards came from the
    // bytes. It also leaves the earlier pointer stale, so `store` is fetched again before use.
    PersistentData::shutdown();
    PersistentData::initialise();
    store = PersistentData::getSingleton();
    SaveBuffer buffer;
    buffer.assign(bytes.data(), bytes.size());
    std::string reason;
    const SaveBuffer::ReadResult read = buffer.readInto(*store, reason);
    // Copied whatever the result, so a caller can also check that a whole read leaves the reason
    // empty.
    if (problem != nullptr) *problem = reason;
    return read;
  }

  // Borrowed from the singleton, not owned. load() replaces it, so a test must not keep its own
  // copy of the pointer across a load.
  PersistentData* store = nullptr;
};

TEST_F(StoreTest, StartsWithEngineAndCommonCommonCurrent) {
  EXPECT_TRUE(store->hasScene("engine"));
  EXPECT_TRUE(store->hasScene("common"));
  EXPECT_FALSE(store->hasScene("cave"));
  EXPECT_EQ(store->getSceneName(), "common");
  // Selecting a scene that doesn't exist creates it: \"cave\" was missing two lines up and is
  // there afterwards.
  store->setScene("cave");
  EXPECT_TRUE(store->hasScene("cave"));
  EXPECT_EQ(store->getSceneName(), "cave");
}

// Stores the same key as text, float, boolean, table and text again. After a change of kind the
// former kind must be gone, or two entries with the same key would end up in the save file.
TEST_F(StoreTest, OneKeyHoldsOneKind) {
  store->set("k", std::string("text"), true);
  store->set("k", 2.0f, true);
  EXPECT_FALSE(store->hasString("k"));
  EXPECT_TRUE(store->hasFloat("k"));
  store->set("k", true, false);
  EXPECT_FALSE(store->hasFloat("k"));
  EXPECT_TRUE(store->getBool("k"));
  // An expression is stored as a chunk that returns it, so \"{1}\" comes back as \"return {1}\".
  // setTable(), in contrast, keeps its text as given.
  store->setTableExpression("k", "{1}", true);
  EXPECT_FALSE(store->hasBool("k"));
  EXPECT_EQ(store->getTable("k"), "return {1}");
  // A bare literal on purpose: a const char* converts to bool more readily than to std::string, so
  // without an overload that takes it, this call would store a boolean.
  store->set("k", "plain", true);
  EXPECT_EQ(store->getString("k"), "plain");
  EXPECT_FALSE(store->hasTable("k"));
  store->unset("k");
  EXPECT_FALSE(store->hasString("k") || store->hasFloat("k") || store->hasBool("k") || store->hasTable("k"));
}

// A table's text nested deeper than 150 tables is refused, counting only the
// braces of the code: those in strings (escapes included), long strings and
// comments are text.
TEST_F(StoreTest, TablesNestedDeeperThanTheReaderTakesAreRefused) {
  // Wraps `inner` in `depth` pairs of braces: nested(2) is \"{{1}}\". Braces within `inner` add to
  // the depth, so 140 pairs around ten more reach exactly 150.
  const auto nested = [](int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '{') + inner + std::string(static_cast<std::size_t>(depth), '}');
  };
  const std::string braces(300, '{');
  // The first two rows sit on either side of the limit. In the row starting with \"{{},\" the
  // inner pair closes again, so the depth is 1 + 150 = 151. An escaped quote leaves its string
  // open and hides the braces, while an escaped backslash lets the next quote close the string, so
  // the 150 levels after it count inside the outer one. A long string opened with [==[ ends at
  // ]==] and not at ]] or ]=]. The unfinished string ends at its line break, so the braces on the
  // next line count.
  const struct {
    std::string text;
    bool stored;
  } cases[] = {
      {nested(150), true},
      {nested(151), false},
      {"return " + nested(151), false},
      {"{{}," + nested(150) + "}", false},
      {nested(140, "{{{{{{{{{{}}}}}}}}}}"), true},
      {"{\"" + braces + "\"}", true},
      {"{'" + braces + "'}", true},
      {"{\"\\\"" + braces + "\"}", true},
      {"{\"\\\\\", " + nested(150) + "}", false},
      {"{[[" + braces + "]]}", true},
      {"{[==[ ]] ]=] " + braces + "]==]}", true},
      {"--[[" + braces + "]] {1}", true},
      {"-- " + braces + "\n{1}", true},
      {"{1} -- " + braces, true},
      {"{\"unfinished\n" + nested(151), false},
  };
  for (const auto& c : cases) {
    // A known small table goes in first, so a refusal shows as \"{0}\" still being there, and a
    // row can't pass on what the previous one stored.
    store->setTable("bag", "{0}", false);
    testing::internal::CaptureStdout();
    store->setTable("bag", c.text, false);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(store->getTable("bag"), c.stored ? c.text : "{0}") << c.text.substr(0, 40);
    EXPECT_EQ(logged, c.stored ? "" : "Warning: PersistentData: \"bag\" not stored, it could not be read back: "
                                      "its tables nest more than 150 deep\n")
        << c.text.substr(0, 40);
  }
}

// A table's text that the bundle's reader would need more than the Lua
// heap's budget to read back is refused when it is stored, persistent or
// not, with a warning naming its key and scene, and the store keeps what it
// held; one read from the save file is kept whatever it takes, so files
// written before read the same.
TEST_F(StoreTest, TablesTooLargeToReadBackAreRefusedWhenStored) {
  // Builds 2,097,152 escaped quotes of two bytes each, about 4 MB of text, against 1 MB of plain
  // letters in the other table. The first is expected to exceed the 16 MB budget when read back
  // and the second to fit.
  std::string quotes = "{[1]=\"";
  for (int i = 0; i < (2 << 20); ++i) quotes += "\\\"";
  quotes += "\"}";
  const std::string letters = "{[1]=\"" + std::string(1 << 20, 'x') + "\"}";
  store->setScene("cave");
  store->setTable("bag", quotes, true);  // no Lua heap yet
  // Saved while the oversized table is still in the store, since it could not be stored again once
  // the Lua manager exists.
  const std::vector<uint8_t> bytes = saved();

  // The Lua manager, with the smallest heap, from here to the test's end.
  const struct SmallestHeap {
    // Setting up in a constructor pairs the manager with the destructor below, so it is shut down
    // even when an ASSERT leaves the test early. As a local it also goes before the fixture shuts
    // the store down.
    SmallestHeap() {
      Vesk::LuaManager::initialise();
      Vesk::LuaManager::getSingleton()->setMemoryBudget(Vesk::LuaManager::kSmallestMemoryBudget);
    }
    ~SmallestHeap() { Vesk::LuaManager::shutdown(); }
  } heap;
  ASSERT_EQ(load(bytes), kWhole);
  // Needed because reading leaves the file's last scene current, which is \"engine\" here, and
  // keys are looked up in the current scene.
  store->setScene("cave");
  EXPECT_EQ(store->getTable("bag"), quotes);

  const std::string refused =
      "Warning: PersistentData: \"bag\" of scene \"cave\" not stored: reading it back would take";
  // The second row repeats the oversized text as a volatile entry: not being written to the file
  // does not exempt a table from the check.
  const struct {
    const std::string& text;
    bool persistent;
    bool stored;
  } cases[] = {{quotes, true, false}, {quotes, false, false}, {letters, true, true}};
  for (const auto& c : cases) {
    store->setTable("bag", "{0}", true);
    testing::internal::CaptureStdout();
    store->setTable("bag", c.text, c.persistent);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(store->getTable("bag"), c.stored ? c.text : "{0}") << c.text.size();
    if (c.stored) {
      EXPECT_EQ(logged, "");
    } else {
      // rfind() with position 0 can match only at the start, so this is a prefix test. The size
      // printed between prefix and ending is left unchecked.
      EXPECT_EQ(logged.rfind(refused, 0), 0u) << logged;
      EXPECT_TRUE(logged.ends_with(" MB, more than the Lua heap's budget of 16 MB\n")) << logged;
    }
  }
}

// A table's text that would need more of the heap than its budget leaves
// beside what the scripts hold now is stored all the same (it reads back
// once they hold less, and refusing it would lose it), with a warning naming
// its key and scene and saying it may not read back in this scene. Garbage
// is not held: the heap is collected before a table is warned about for it.
TEST_F(StoreTest, TablesThatMayNotReadBackBesideWhatTheScriptsHoldAreStoredWithAWarning) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  std::string list = "{";
  for (int i = 1; i <= 40000; ++i) list += "[" + std::to_string(i) + "]={},";
  // Turns the trailing comma into the closing brace; with two entries the text would be
  // \"{[1]={},[2]={}}\".
  list.back() = '}';
  const std::size_t reading = Vesk::tableTextCost(list).readingBytes;
  // Keeps the unsigned subtractions in the rows below from wrapping: with a budget of 16 MB and a
  // reading cost under 8 MB, taking off another 2 MB still leaves more than 6 MB.
  ASSERT_LT(reading, 8 * kMegabyte);
  const struct Heap {
    Heap() {
      Vesk::LuaManager::initialise();
      Vesk::LuaManager::getSingleton()->setMemoryBudget(Vesk::LuaManager::kSmallestMemoryBudget);
    }
    ~Heap() { Vesk::LuaManager::shutdown(); }
  } heap;
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  const std::size_t budget = Vesk::LuaManager::kSmallestMemoryBudget;
  // Amounts are in bytes and derived from the list's own reading cost. If that were 5 MB, the
  // second row would hold 9 MB and leave 2 MB to spare, the third would hold 11.5 MB and fall half
  // a megabyte short, and the last would make 12 MB of garbage, which would be too much if it
  // counted as held.
  const struct {
    const char* what;
    std::size_t held;
    std::size_t garbage;
    bool warned;
  } cases[] = {
      {"nothing held", 0, 0, false},
      {"room beside what is held", budget - reading - 2 * kMegabyte, 0, false},
      {"too little room beside what is held", budget - reading + kMegabyte / 2, 0, true},
      {"garbage", 0, budget - reading + kMegabyte, false},
  };
  store->setScene("cave");
  for (const auto& c : cases) {
    // Strings of 64 kB each.
    const auto pieces = [](std::size_t bytes) { return std::to_string(bytes >> 16); };
    testing::internal::CaptureStdout();
    // Frees what the previous row held, then stops the collector, so that the garbage is still on
    // the heap when setTable() looks at it. With the collector running it might be gone by then,
    // and the last row would prove nothing. The index appended to the strings makes them differ
    // from one another.
    lua->executeString(("held = nil collectgarbage() collectgarbage('stop') held, garbage = {}, {}\n"
                        "for i = 1, " + pieces(c.held) + " do held[i] = string.rep('x', 2^16 - 32) .. i end\n"
                        "for i = 1, " + pieces(c.garbage) + " do garbage[i] = string.rep('y', 2^16 - 32) .. i end\n"
                        "garbage = nil").c_str());
    ASSERT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
    // The usage is given in kilobytes, hence the shift by 10. This confirms that the heap really
    // holds the intended amount, garbage included, before the table is stored.
    ASSERT_GE(static_cast<std::size_t>(lua->getMemoryUsage()) << 10, c.held + c.garbage) << c.what;
    store->setTable("bag", "{0}", true);
    testing::internal::CaptureStdout();
    store->setTable("bag", list, true);
    const std::string logged = testing::internal::GetCapturedStdout();
    // Checked for warned and unwarned rows alike: the warning must not cost the table or turn it
    // into a volatile one.
    EXPECT_EQ(store->getTable("bag"), list) << c.what;
    EXPECT_FALSE(store->isTableVolatile("bag")) << c.what;
    if (!c.warned) {
      EXPECT_EQ(logged, "") << c.what;
    } else {
      EXPECT_EQ(logged.rfind("Warning: PersistentData: \"bag\" of scene \"cave\" stored, but may not read back in "
                             "this scene: reading it back would take some ",
                             0),
                0u)
          << logged;
      EXPECT_TRUE(logged.ends_with(" MB left of the Lua heap's budget of 16 MB beside what the scripts hold now\n"))
          << logged;
    }
  }
}

// A missing key reads the same as a stored empty text, zero or false, so code that needs to tell
// them apart has to ask the has functions first.
TEST_F(StoreTest, MissingKeysGiveEmptyValues) {
  EXPECT_EQ(store->getString("none"), "");
  EXPECT_EQ(store->getFloat("none"), 0.0f);
  EXPECT_FALSE(store->getBool("none"));
  EXPECT_EQ(store->getTable("none"), "");
  EXPECT_FALSE(store->isTableVolatile("none"));
}

// Scenes keep separate entries: \"k\" set in one is invisible in another and is still there when
// the first is selected again.
TEST_F(StoreTest, KeysBelongToTheCurrentScene) {
  store->setScene("cave");
  store->set("k", 1.0f, true);
  store->setScene("forest");
  EXPECT_FALSE(store->hasFloat("k"));
  store->setScene("cave");
  EXPECT_EQ(store->getFloat("k"), 1.0f);
}

// One volatile entry of each kind, plus a persistent text and table, so a kind that
// unsetVolatile() overlooked would show up. unsetAll() then removes the persistent ones too, but
// the emptied scene itself remains.
TEST_F(StoreTest, UnsetVolatileKeepsPersistentEntriesAndUnsetAllEmptiesTheScene) {
  store->setScene("cave");
  store->set("a", std::string("x"), true);
  store->set("b", std::string("y"), false);
  store->set("c", 1.0f, false);
  store->set("d", true, false);
  store->setTable("e", "return {}", false);
  store->setTable("f", "return {}", true);
  EXPECT_TRUE(store->isTableVolatile("e"));
  store->unsetVolatile();
  EXPECT_TRUE(store->hasString("a"));
  EXPECT_TRUE(store->hasTable("f"));
  EXPECT_FALSE(store->hasString("b") || store->hasFloat("c") || store->hasBool("d") || store->hasTable("e"));
  store->unsetAll();
  EXPECT_FALSE(store->hasString("a") || store->hasTable("f"));
  EXPECT_TRUE(store->hasScene("cave"));
}

TEST_F(StoreTest, ResetEmptiesEverySceneAndKeepsThem) {
  store->setScene("zoo");
  store->set("k", 1.0f, true);
  store->setScene("engine");
  store->set("theScene", "zoo", true);
  store->reset();
  // The current scene changes across reset(), from \"engine\" to \"zoo\". The next check therefore
  // looks where \"k\" was set, and \"engine\" has to be selected again before looking for its
  // entry.
  EXPECT_EQ(store->getSceneName(), "zoo");
  EXPECT_FALSE(store->hasFloat("k"));
  store->setScene("engine");
  EXPECT_FALSE(store->hasString("theScene"));
  EXPECT_TRUE(store->hasScene("common"));
}

TEST_F(StoreTest, EmptyStoreWritesTheHeaderAndTwoSceneMarks) {
  const std::vector<uint8_t> bytes = saved();
  // Twelve header bytes are the four-byte signature, the payload's offset and its length. A scene
  // mark is the name between two 01 bytes, so \"common\" and \"engine\" take 8 bytes each, 16 in
  // all.
  ASSERT_EQ(bytes.size(), 12u + 16u);
  // The explicit length of 4 keeps the signature's zero byte, where a plain literal would stop
  // before it.
  EXPECT_EQ(text(bytes).substr(0, 4), std::string("O&V\0", 4));
  EXPECT_EQ(word(bytes, 4), 12u);
  EXPECT_EQ(word(bytes, 8), 16u);
  // The literals are split after \\x01 because a hex escape takes in all hex digits that follow,
  // and the \"c\" of \"common\" is one.
  EXPECT_EQ(text(bytes, 12), "\x01" "common" "\x01\x01" "engine" "\x01");
}

// Entries are set out of order on purpose. Scenes come out sorted by name, so \"a\" precedes \"b\"
// although it was made later, and it gets its mark without having entries. Within a scene the
// kinds follow their mark bytes 02 to 05 and the keys are sorted within a kind. A stable order
// makes equal stores give equal files.
TEST_F(StoreTest, EntriesAreWrittenByKindThenKeyAndVolatileOnesNever) {
  store->setScene("b");
  store->setTable("t", "return {1}", true);
  store->set("z", true, true);
  store->set("y", false, true);
  store->set("f", 0.5f, true);
  store->set("s2", std::string("two"), true);
  store->set("s1", std::string("one"), true);
  store->set("v", std::string("gone"), false);
  store->setScene("a");
  const std::string payload = text(saved(), 12);
  EXPECT_EQ(payload,
            "\x01" "a" "\x01"
            "\x01" "b" "\x01"
            "\x02" "s1=one" "\x02" "\x02" "s2=two" "\x02"
            "\x03" "f=0.500000" "\x03"
            "\x04" "y=false" "\x04" "\x04" "z=true" "\x04"
            "\x05" "t=return {1}" "\x05"
            "\x01" "common" "\x01" "\x01" "engine" "\x01");
}

TEST_F(StoreTest, EveryKindRoundTripsAndTheLastSceneOfTheFileIsCurrent) {
  store->setScene("cave");
  store->set("name", std::string("Orren Vale"), true);
  store->set("count", 12.25f, true);
  // Written as \"-0.000000\", so the value is lost on the way. The later comparison with -0.0f
  // doesn't check the sign, since both zeros compare equal.
  store->set("tiny", -1.0e-7f, true);
  store->set("open", true, true);
  store->set("shut", false, true);
  store->setTable("bag", "return {\"a\",2}", true);
  store->set("temp", 3.0f, false);
  // saved() runs before load() is entered, so the bytes are taken from the old store before it is
  // shut down.
  ASSERT_EQ(load(saved()), kWhole);
  // A scene mark makes its scene current while reading. The marks are sorted, here \"cave\",
  // \"common\", \"engine\", so the last one wins whatever was current when saving.
  EXPECT_EQ(store->getSceneName(), "engine");
  store->setScene("cave");
  EXPECT_EQ(store->getString("name"), "Orren Vale");
  EXPECT_EQ(store->getFloat("count"), 12.25f);
  // "%f" keeps six decimals.
  EXPECT_EQ(store->getFloat("tiny"), -0.0f);
  EXPECT_TRUE(store->getBool("open"));
  // getBool() gives false for a missing key as well, so this is what shows that the stored false
  // survived.
  EXPECT_TRUE(store->hasBool("shut"));
  EXPECT_FALSE(store->getBool("shut"));
  EXPECT_EQ(store->getTable("bag"), "return {\"a\",2}");
  EXPECT_FALSE(store->isTableVolatile("bag"));
  EXPECT_FALSE(store->hasFloat("temp"));
}

// The payload has no lengths: the last byte of the file is the last entry's
// end mark, and reading must not drop it.
TEST_F(StoreTest, TheLastEntryOfTheFileReadsBackForEveryKind) {
  struct Case {
    const char* kind;
    void (*set)(PersistentData&);
    bool (*check)(PersistentData&);
  };
  const Case cases[] = {
      {"text", [](PersistentData& s) { s.set("k", "v", true); },
       [](PersistentData& s) { return s.getString("k") == "v"; }},
      {"float", [](PersistentData& s) { s.set("k", 2.5f, true); },
       [](PersistentData& s) { return s.getFloat("k") == 2.5f; }},
      {"boolean", [](PersistentData& s) { s.set("k", true, true); }, [](PersistentData& s) { return s.getBool("k"); }},
      {"table", [](PersistentData& s) { s.setTable("k", "return {}", true); },
       [](PersistentData& s) { return s.getTable("k") == "return {}"; }},
  };
  for (const Case& c : cases) {
    // Goes through a save and a load without emptying the store: the persistent \"k\" of the
    // previous row comes back, and c.set() replaces it because a key holds one kind.
    load(saved());
    // This name sorts after \"common\" and \"engine\", so its single entry \"k\" ends the file,
    // which is the position under test.
    store->setScene("zz last");
    c.set(*store);
    const std::vector<uint8_t> bytes = saved();
    ASSERT_EQ(load(bytes), kWhole) << c.kind;
    store->setScene("zz last");
    EXPECT_TRUE(c.check(*store)) << c.kind;
  }
}

TEST_F(StoreTest, ReadingTheFileFormat) {
  struct Case {
    std::string payload;
    const char* key;
    const char* expected;  // the text, float or boolean as stored, or "-" when missing
  };
  // Payloads are written by hand to fix how odd values read. A float skips leading blanks and
  // stops at the first character that doesn't fit, so \" 12abc\" is 12 and \"abc\" is 0. A boolean
  // is true for exactly \"true\" among these. The key ends at the first \"=\", so \"a=b=c\" is key
  // \"a\" with value \"b=c\". Of two entries with the same key the later one stays.
  const Case cases[] = {
      {"\x01" "s" "\x01" "\x03" "k=0.500000" "\x03", "k", "0.5"},
      {"\x01" "s" "\x01" "\x03" "k= 12abc" "\x03", "k", "12"},
      {"\x01" "s" "\x01" "\x03" "k=abc" "\x03", "k", "0"},
      {"\x01" "s" "\x01" "\x04" "k=true" "\x04", "k", "true"},
      {"\x01" "s" "\x01" "\x04" "k=TRUE" "\x04", "k", "false"},
      {"\x01" "s" "\x01" "\x02" "a=b=c" "\x02", "a", "b=c"},
      {"\x01" "s" "\x01" "\x02" "k=" "\x02", "k", ""},
      {"\x01" "s" "\x01" "\x02" "k=1" "\x02" "\x02" "k=2" "\x02", "k", "2"},
  };
  for (const Case& c : cases) {
    // The header is spelled out with the offset 12 and a length that fits in its lowest byte, so a
    // payload here must stay under 256 bytes.
    std::vector<uint8_t> bytes = {'O', '&', 'V', 0, 12, 0, 0, 0, static_cast<uint8_t>(c.payload.size()), 0, 0, 0};
    bytes.insert(bytes.end(), c.payload.begin(), c.payload.end());
    ASSERT_EQ(load(bytes), kWhole) << c.payload;
    store->setScene("s");
    std::string got = "-";
    if (store->hasString(c.key)) got = store->getString(c.key);
    if (store->hasBool(c.key)) got = store->getBool(c.key) ? "true" : "false";
    if (store->hasFloat(c.key)) {
      char number[32];
      // \"%g\" drops trailing zeros, so a stored 0.5 compares as \"0.5\".
      std::snprintf(number, sizeof number, "%g", static_cast<double>(store->getFloat(c.key)));
      got = number;
    }
    EXPECT_EQ(got, c.expected) << c.payload;
  }
}

// Without a mark nothing selects a scene, so the entry goes to \"common\", which is current in a
// fresh store.
TEST_F(StoreTest, EntriesBeforeAnySceneMarkLandInTheCurrentScene) {
  const std::string payload = "\x02" "k=v" "\x02";
  std::vector<uint8_t> bytes = {'O', '&', 'V', 0, 12, 0, 0, 0, static_cast<uint8_t>(payload.size()), 0, 0, 0};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  ASSERT_EQ(load(bytes), kWhole);
  EXPECT_EQ(store->getSceneName(), "common");
  EXPECT_EQ(store->getString("k"), "v");
}

TEST_F(StoreTest, ReadingMergesIntoWhatTheStoreHolds) {
  store->setScene("cave");
  store->set("kept", 1.0f, true);
  store->set("replaced", 1.0f, true);
  std::vector<uint8_t> bytes = saved();
  store->set("replaced", 2.0f, true);
  store->set("added", std::string("x"), false);
  // Uses a buffer directly, since load() would start from an empty store. An entry in the file
  // overwrites the one held, so \"replaced\" goes from 2 back to 1, while \"added\", which the
  // file lacks, stays.
  SaveBuffer buffer;
  buffer.assign(bytes.data(), bytes.size());
  std::string error;
  ASSERT_EQ(buffer.readInto(*store, error), kWhole);
  store->setScene("cave");
  EXPECT_EQ(store->getFloat("kept"), 1.0f);
  EXPECT_EQ(store->getFloat("replaced"), 1.0f);
  EXPECT_EQ(store->getString("added"), "x");
}

TEST_F(StoreTest, BadFilesChangeNothing) {
  store->setScene("cave");
  store->set("k", std::string("v"), true);
  const std::vector<uint8_t> good = saved();
  // Takes the length apart from the payload so that a row can state its own, and writes it lowest
  // byte first: 10 becomes 0A 00 00 00.
  const auto withPayload = [](const std::string& payload, uint32_t length) {
    std::vector<uint8_t> bytes = {'O', '&', 'V', 0, 12, 0, 0, 0};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  std::vector<uint8_t> offsetInHeader = good;
  // Offset 4 would make the payload start within the 12 header bytes.
  offsetInHeader[4] = 4;
  std::vector<uint8_t> offsetBeyond = good;
  // Changes the second byte of the offset, which makes it 12 + 255 * 256 = 65292, far behind the
  // end of this small file.
  offsetBeyond[5] = 0xFF;
  std::vector<uint8_t> lengthBeyond = good;
  // The good payload is 27 bytes: 6 for the \"cave\" mark, 5 for its entry and 16 for the other
  // two marks. The field now says 28, the smallest excess possible.
  lengthBeyond[8] = static_cast<uint8_t>(lengthBeyond[8] + 1);
  std::vector<uint8_t> hugeLength = good;
  hugeLength[11] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // In the last row a scene mark of 6 bytes and an entry of 5 are complete before the stray byte
  // 09, 12 bytes in all. It shows that entries read before a fault are not kept either.
  const Case cases[] = {
      {"shorter than the header", {'O', '&', 'V', 0, 12, 0}},
      {"offset inside the header", offsetInHeader},
      {"offset beyond the file", offsetBeyond},
      {"length one beyond the file", lengthBeyond},
      {"length near 2^32", hugeLength},
      {"unknown kind", withPayload("\x01" "cave" "\x01" "\x07" "k=v" "\x07", 14)},
      {"scene without its end", withPayload("\x01" "cave", 5)},
      {"entry without =", withPayload("\x01" "cave" "\x01" "\x02" "kv" "\x02", 10)},
      {"entry without its end", withPayload("\x01" "cave" "\x01" "\x02" "k=v", 10)},
      {"complete entries before the fault", withPayload("\x01" "cave" "\x01" "\x02" "a=b" "\x02" "\x09", 12)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(load(c.bytes, &error), SaveBuffer::ReadResult::Unreadable) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // load() begins with a fresh store, so finding \"cave\" here would mean that part of a bad
    // file had been applied.
    EXPECT_FALSE(store->hasScene("cave")) << c.what;
    EXPECT_EQ(store->getSceneName(), "common") << c.what;
  }
}

// A save writes its header and payload, nothing else: a file whose length
// field disagrees with the bytes it holds is read as the header says (a
// length of 0 reads nothing, a length over part of the bytes reads that
// part) and reported damaged, so the engine keeps it aside.
TEST_F(StoreTest, AHeaderThatDisagreesWithTheFilesSizeReadsAsItSaysAndIsDamaged) {
  // This scene takes 6 + 5 = 11 bytes and the next 8 + 10 = 18. These are the 11 and 29 in the
  // messages below, so changing either text means changing the messages.
  const std::string cave = "\x01" "cave" "\x01" "\x02" "k=v" "\x02";
  const std::string forest = "\x01" "forest" "\x01" "\x04" "lit=true" "\x04";
  const auto file = [](uint32_t length, const std::string& payload) {
    std::vector<uint8_t> bytes = {'O', '&', 'V', 0, 12, 0, 0, 0, static_cast<uint8_t>(length), 0, 0, 0};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    SaveBuffer::ReadResult read;
    bool hasCave;
    bool hasForest;
    const char* problem;
  } cases[] = {
      {"the header alone", file(0, ""), kWhole, false, false, ""},
      {"length 0, bytes behind the header", file(0, cave), SaveBuffer::ReadResult::Damaged, false, false,
       "its header gives a payload of 0 bytes, but 11 bytes follow the header"},
      {"length over the first scene only", file(static_cast<uint32_t>(cave.size()), cave + forest),
       SaveBuffer::ReadResult::Damaged, true, false,
       "its header gives a payload of 11 bytes, but 29 bytes follow the header"},
      {"length over the whole payload", file(static_cast<uint32_t>(cave.size() + forest.size()), cave + forest),
       kWhole, true, true, ""},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(load(c.bytes, &problem), c.read) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
    EXPECT_EQ(store->hasScene("cave"), c.hasCave) << c.what;
    // The entry is looked up only when the scene was read, because setScene() would otherwise
    // create \"cave\" itself.
    if (c.hasCave) {
      store->setScene("cave");
      EXPECT_EQ(store->getString("k"), "v") << c.what;
    }
    EXPECT_EQ(store->hasScene("forest"), c.hasForest) << c.what;
  }
}

TEST_F(StoreTest, LargePayloadIsWrittenWholeWithAWarning) {
  // The value alone fills the reserve of 524288 bytes. The header, two scene marks and the entry's
  // own marks and key add 12 + 16 + 6, so the file has 524322 bytes and passes the limit.
  store->set("big", std::string(SaveBuffer::RESERVE_SIZE, 'x'), true);
  testing::internal::CaptureStdout();
  const std::vector<uint8_t> bytes = saved();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_EQ(word(bytes, 8), bytes.size() - 12);
  EXPECT_NE(logged.find("Warning: Size file size(" + std::to_string(bytes.size()) +
                        " bytes) exceeds RESERVE_SIZE(524288 bytes)\n"),
            std::string::npos)
      << logged;
  ASSERT_EQ(load(bytes), kWhole);
  store->setScene("common");
  EXPECT_EQ(store->getString("big").size(), SaveBuffer::RESERVE_SIZE);
}

// A locale with a decimal comma, compiled once per run from the system's
// locale sources into a temporary folder that goes with the process.
bool useDecimalCommaLocale() {
  // Static, because LOCPATH keeps pointing into this folder after the function returns. A second
  // call finds the compiled locale there and skips localedef.
  static const Vesk::Platform::TemporaryFolder folder;
  const std::string locale = folder.pathOf("de_DE.UTF-8");
  if (!std::filesystem::exists(locale)) {
    const std::string command = "localedef -i de_DE -f UTF-8 '" + locale + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
  }
  ::setenv("LOCPATH", folder.path().c_str(), 1);
  // LOCPATH has to be set by now, as setlocale() looks for the locale there. Only number
  // formatting changes, and the caller has to set it back.
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST_F(StoreTest, FloatsAreWrittenAndReadInTheCLocaleWhateverTheProcessLocale) {
  ASSERT_TRUE(useDecimalCommaLocale()) << "localedef could not make de_DE.UTF-8";
  char probe[16];
  // Proves that the decimal comma is in force. Without this the test could pass in a locale that
  // never put the code to the question.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");
  store->setScene("cave");
  store->set("f", 1.5f, true);
  const std::string payload = text(saved(), 12);
  const std::string file = "\x01" "cave" "\x01" "\x03" "g=2.25" "\x03";
  std::vector<uint8_t> bytes = {'O', '&', 'V', 0, 12, 0, 0, 0, static_cast<uint8_t>(file.size()), 0, 0, 0};
  bytes.insert(bytes.end(), file.begin(), file.end());
  const SaveBuffer::ReadResult read = load(bytes);
  // Set back before the checks below, since a failing ASSERT would leave the test and pass the
  // decimal comma on to later tests. Writing and reading are both done by now.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_NE(payload.find("\x03" "f=1.500000" "\x03"), std::string::npos);
  ASSERT_EQ(read, kWhole);
  store->setScene("cave");
  EXPECT_EQ(store->getFloat("g"), 2.25f);
}

// The save file's float entries read as atof does.
TEST(AtofReaders, SaveFileFloatEntries) {
  // A plain TEST has no fixture, so it starts and shuts down the store itself.
  Vesk::PersistentData::initialise();
  Vesk::PersistentData& store = *Vesk::PersistentData::getSingleton();
  for (const atof_cases::Case& c : atof_cases::kCases) {
    const std::string payload = std::string("\x01" "s" "\x01" "\x03" "k=") + c.text + "\x03";
    const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
    std::string error;
    // deserialize() takes the bare payload as a begin and end pointer, without the 12-byte header
    // that SaveBuffer handles. The store is kept between rows, and \"k\" is replaced by each one.
    ASSERT_TRUE(store.deserialize(bytes, bytes + payload.size(), error)) << c.text << ": " << error;
    ASSERT_TRUE(store.hasFloat("k")) << c.text;
    EXPECT_TRUE(atof_cases::same(store.getFloat("k"), c.atof)) << c.text << ": " << store.getFloat("k");
  }
  Vesk::PersistentData::shutdown();
}

}  // namespace
