/*
 * Checks StringTable, which keeps paths as a tree of labelled nodes and translates between paths
 * and GUIDs in both directions. The tests describe a table as StringTableParts, write it out as
 * the body of an STDT chunk and pass it through the bank reader with readTable and loadTable
 * before any lookup. A path is resolved by walking down the nodes to a GUID, while a GUID is
 * resolved through its leaf index and then up the parent indices. Because the two directions use
 * different arrays, damage can break one and leave the other working.
 */
#include "reader_fixture.h"
#include "soundbank/string_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace SoundBankTest;
using namespace Vesk::SoundBank;
using BankWriter::Bytes;
using BankWriter::Chunk;
using BankWriter::StringTableParts;

using Entries = std::vector<std::pair<std::string, BankWriter::TestGuid>>;

// Two pairs share their first GUID word (0x05 and 0xFFFFFFF0), so a lookup has to compare the
// later fields too; the last pair differs in the top bit of the final field, which a signed
// comparison would order the other way round. "event:/a" is a prefix of "event:/ab", so one path
// ends where another goes on. The literal is split after \x84 because the following a is a hex
// digit and would be taken into the escape.
const Entries& gameEntries() {
  static const Entries entries = {
      {"event:/music/Music", BankWriter::guid(0x30, 1, 2, 3)},
      {"event:/a", BankWriter::guid(0x10)},
      {"event:/ab", BankWriter::guid(0x20)},
      {"bus:/sfx", BankWriter::guid(0x05, 0xFFFF)},
      {"vca:/Voice", BankWriter::guid(0x05, 0x0001)},
      {"snapshot:/Under\xC3\x84" "ater", BankWriter::guid(0xFFFFFFF0, 0, 0, 0x8000000000000000ull)},
      {"bank:/Music", BankWriter::guid(0xFFFFFFF0, 0, 0, 0x0000000000000001ull)},
  };
  return entries;
}

// Wraps the body as the one chunk of a version-142 bank. The RIFF form has to be opened first, and
// a failure there is returned in place of the table's own result.
FMOD_RESULT readTable(const Bytes& stdtBody, std::unique_ptr<StringTable>& table) {
  MemoryReader reader(BankWriter::bankFile(142, {Chunk::plain("STDT", stdtBody)}));
  if (FMOD_RESULT r = reader->openRiff(fourCC("FEV ")); r != FMOD_OK) return r;
  return Serialization::readStringData(table, *reader);
}

// A failed read is recorded but does not stop the test, so the pointer returned can then be null.
std::unique_ptr<StringTable> loadTable(const StringTableParts& parts, uint32_t kind = 1) {
  std::unique_ptr<StringTable> table;
  EXPECT_EQ(readTable(parts.write(kind), table), FMOD_OK);
  return table;
}

TEST(StringTable, PathToGuid) {
  for (uint32_t kind : {0u, 1u}) {
    auto table = loadTable(StringTableParts::build(gameEntries()), kind);
    ASSERT_TRUE(table);
    // Case is ignored for ASCII letters only: \xC3\x84 and \xC3\xA4 are the UTF-8 forms of one
    // letter in upper and lower case, and they do not match. Beginnings of stored paths, such as
    // "event:/", are not found, as they carry no GUID of their own.
    struct Case { const char* path; FMOD_RESULT result; uint32_t data1; } cases[] = {
        {"event:/music/Music", FMOD_OK, 0x30},
        {"EVENT:/MUSIC/MUSIC", FMOD_OK, 0x30},
        {"event:/a", FMOD_OK, 0x10},
        {"event:/ab", FMOD_OK, 0x20},
        {"Event:/AB", FMOD_OK, 0x20},
        {"event:/", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"event:/abc", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"event:/music/Musi", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"snapshot:/under\xC3\x84" "ater", FMOD_OK, 0xFFFFFFF0},
        {"snapshot:/under\xC3\xA4" "ater", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"bus:/", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"", FMOD_ERR_EVENT_NOTFOUND, 0},
        {"xyz", FMOD_ERR_EVENT_NOTFOUND, 0},
    };
    for (const Case& c : cases) {
      Guid guid;
      EXPECT_EQ(table->findGuidByPath(c.path, &guid), c.result) << c.path << " kind " << kind;
      if (c.result == FMOD_OK) {
        EXPECT_EQ(guid.data1, c.data1) << c.path;
      }
    }
  }
}

TEST(StringTable, EmptyPathIsAnsweredAtTheRoot) {
  // An entry with an empty path puts a GUID directly under the root. Without such an entry, as in
  // gameEntries, the same lookup finds nothing.
  auto table = loadTable(StringTableParts::build({{"", BankWriter::guid(1)}, {"event:/x", BankWriter::guid(2)}}));
  Guid guid;
  ASSERT_EQ(table->findGuidByPath("", &guid), FMOD_OK);
  EXPECT_EQ(guid.data1, 1u);
}

TEST(StringTable, GuidToPathBothWaysForEveryEntry) {
  auto table = loadTable(StringTableParts::build(gameEntries()));
  for (const auto& [path, testGuid] : gameEntries()) {
    char buffer[64];
    int length = 0;
    ASSERT_EQ(table->findPathByGuid(toGuid(testGuid), buffer, sizeof buffer, &length), FMOD_OK) << path;
    EXPECT_EQ(std::string(buffer), path);
    // The reported length counts the terminating zero: "event:/a" has 8 characters and gives 9.
    EXPECT_EQ(length, static_cast<int>(path.size()) + 1);
  }
  char buffer[8];
  EXPECT_EQ(table->findPathByGuid(toGuid(BankWriter::guid(0x31)), buffer, 8, nullptr), FMOD_ERR_EVENT_NOTFOUND);
}

TEST(StringTable, TruncatedBuffers) {
  auto table = loadTable(StringTableParts::build(gameEntries()));
  const Guid music = toGuid(BankWriter::guid(0x30, 1, 2, 3));  // "event:/music/Music", 18 characters
  // A cut path still ends in a zero, so size 18 leaves room for 17 characters and size 10 for 9.
  // Size 0 is a pure length query, which succeeds without touching the buffer. The full length, 18
  // + 1 = 19, is reported in each case.
  struct Case { int size; FMOD_RESULT result; const char* text; } cases[] = {
      {19, FMOD_OK, "event:/music/Music"},
      {64, FMOD_OK, "event:/music/Music"},
      {18, FMOD_ERR_TRUNCATED, "event:/music/Musi"},
      {10, FMOD_ERR_TRUNCATED, "event:/mu"},
      {1, FMOD_ERR_TRUNCATED, ""},
      {0, FMOD_OK, nullptr},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int length = 0;
    EXPECT_EQ(table->findPathByGuid(music, buffer, c.size, &length), c.result) << c.size;
    EXPECT_EQ(length, 19) << c.size;
    if (c.text) {
      EXPECT_STREQ(buffer, c.text) << c.size;
    } else {
      EXPECT_EQ(buffer[0], '#') << "size 0 writes nothing";
    }
  }
  // The seven entries have indices 0 to 6, so 7 is the first one out of range.
  EXPECT_EQ(table->buildPath(7, nullptr, nullptr, 0, nullptr), FMOD_ERR_INVALID_PARAM) << "index past the GUIDs";
}

TEST(StringTable, KindZeroKeepsTheLow24Bits) {
  StringTableParts parts = StringTableParts::build({{"event:/x", BankWriter::guid(9)}});
  // Fills the top byte of each index with junk. A root parent of 0xFFFFFF, for example, becomes
  // 0x7FFFFFFF and must be cut back to 24 bits, or the climb would not recognise its end.
  for (uint32_t& v : parts.leafIndices) v |= 0xAB000000u;
  for (uint32_t& v : parts.parentIndices) v |= 0x7F000000u;
  auto table = loadTable(parts, 0);
  char buffer[16];
  ASSERT_EQ(table->findPathByGuid(toGuid(BankWriter::guid(9)), buffer, sizeof buffer, nullptr), FMOD_OK);
  EXPECT_STREQ(buffer, "event:/x");
}

TEST(StringTable, ChunkKindsAndEmptyChunk) {
  std::unique_ptr<StringTable> table;
  EXPECT_EQ(readTable({}, table), FMOD_OK);
  EXPECT_FALSE(table) << "empty STDT: no table";
  // The body begins with the kind; 0 and 1 are accepted, 2 is refused.
  EXPECT_EQ(readTable(Bytes().u32(2), table), FMOD_ERR_FILE_BAD);
  Bytes cut = StringTableParts::build(gameEntries()).write(1);
  cut.data.resize(cut.size() - 5);
  EXPECT_EQ(readTable(cut, table), FMOD_ERR_FILE_ENDOFDATA);
}

// Malformed tables answer 28 and never read outside their arrays.
TEST(StringTable, MalformedTablesAreRefused) {
  const Guid x = toGuid(BankWriter::guid(9));
  const StringTableParts good = StringTableParts::build({{"event:/x", BankWriter::guid(9)}, {"event:/y", BankWriter::guid(8)}});
  // A node's first word holds a character in its top byte and a label offset in the low 24 bits,
  // with 0xFFFFFF for no label. Its second word holds the child count in the top byte and the
  // first child's index below it; with a count of 0 the low bits are the GUID index instead. The
  // two results tell which direction each kind of damage reaches: child links matter only going
  // down, leaf and parent indices only going up.
  struct Case {
    const char* name;
    void (*mutate)(StringTableParts&);
    FMOD_RESULT byPath, byGuid;
  } cases[] = {
      {"child index past the nodes", [](StringTableParts& p) { p.nodes[0].second = (2u << 24) | 0xFFF0u; },
       FMOD_ERR_INTERNAL, FMOD_OK},
      {"label offset past the characters", [](StringTableParts& p) { p.nodes[1].first = (p.nodes[1].first & 0xFF000000u) | 0x00FFFF00u; },
       FMOD_ERR_INTERNAL, FMOD_ERR_INTERNAL},
      {"GUID index past the GUIDs", [](StringTableParts& p) { for (auto& n : p.nodes) if ((n.second >> 24) == 0) n.second = 40; },
       FMOD_ERR_INTERNAL, FMOD_OK},
      {"parent loop", [](StringTableParts& p) { p.parentIndices[0] = 0; }, FMOD_OK, FMOD_ERR_INTERNAL},
      {"parent past the nodes", [](StringTableParts& p) { for (size_t i = 1; i < p.parentIndices.size(); ++i) p.parentIndices[i] = 0x123456; }, FMOD_OK, FMOD_ERR_INTERNAL},
      {"leaf index past the nodes", [](StringTableParts& p) { p.leafIndices[0] = p.leafIndices[1] = 0xFFFF; }, FMOD_OK,
       FMOD_ERR_INTERNAL},
      {"leaf index array short", [](StringTableParts& p) { p.leafIndices.clear(); }, FMOD_OK, FMOD_ERR_INTERNAL},
      {"parent array short", [](StringTableParts& p) { p.parentIndices.resize(1); }, FMOD_OK, FMOD_ERR_INTERNAL},
      {"no characters", [](StringTableParts& p) { p.characters.clear(); }, FMOD_ERR_INTERNAL, FMOD_ERR_INTERNAL},
      {"no nodes", [](StringTableParts& p) { p.nodes.clear(); }, FMOD_ERR_INTERNAL, FMOD_ERR_INTERNAL},
      {"no GUIDs", [](StringTableParts& p) { p.guids.clear(); }, FMOD_ERR_INTERNAL, FMOD_ERR_EVENT_NOTFOUND},
  };
  // Each case damages a fresh copy. The damaged table still loads; the error appears only when a
  // lookup meets the bad value.
  for (const Case& c : cases) {
    StringTableParts parts = good;
    c.mutate(parts);
    auto table = loadTable(parts);
    ASSERT_TRUE(table) << c.name;
    Guid guid;
    EXPECT_EQ(table->findGuidByPath("event:/x", &guid), c.byPath) << c.name;
    char buffer[32];
    EXPECT_EQ(table->findPathByGuid(x, buffer, sizeof buffer, nullptr), c.byGuid) << c.name;
  }
  // A terminator that is not a leaf.
  StringTableParts parts = StringTableParts::build({{"event:/a", BankWriter::guid(1)}, {"event:/ab", BankWriter::guid(2)}});
  // The path "event:/a" ends in a node with character 0 and no label, because "event:/ab"
  // continues past it. The root has the same first word and is left out. Setting the count to 1
  // makes the terminator claim a child.
  for (auto& n : parts.nodes)
    if ((n.first >> 24) == 0 && (n.first & 0xFFFFFFu) == 0xFFFFFFu && &n != &parts.nodes[0]) n.second |= 1u << 24;
  auto table = loadTable(parts);
  EXPECT_EQ(table->findGuidByPath("event:/a", nullptr), FMOD_ERR_INTERNAL);
}

// One chain of nodes that all carry the same label, every GUID at its end:
// each path is the label read once per node.
StringTableParts repeatedLabelChain(uint32_t nodes, uint32_t labelLength, uint32_t guids) {
  StringTableParts parts;
  parts.characters.assign(labelLength, 'a');
  parts.characters.push_back(0);
  for (uint32_t i = 0; i < nodes; ++i) {
    // Offset 0 makes each node share the single label. The second word gives no children, so these
    // tables serve only lookups that climb from a GUID.
    parts.nodes.emplace_back(uint32_t{'a'} << 24, 0u);
    parts.parentIndices.push_back(i == 0 ? 0xFFFFFFu : i - 1);
  }
  for (uint32_t i = 0; i < guids; ++i) {
    parts.guids.push_back(BankWriter::guid(i + 1));
    parts.leafIndices.push_back(nodes - 1);
  }
  return parts;
}

TEST(StringTable, PathRebuildingIsBoundedByTheTablesBytes) {
  // 2000 nodes of a 2000-character label: a path of 4 million characters from
  // a table of about 20 KB is refused before anything is built.
  auto chain = loadTable(repeatedLabelChain(2000, 2000, 1));
  int length = -1;
  // A refused path leaves the length as it was, hence the -1 set beforehand.
  EXPECT_EQ(chain->buildPath(0, nullptr, nullptr, 0, &length), FMOD_ERR_INTERNAL);
  EXPECT_EQ(length, -1);
  std::vector<std::pair<std::string, Guid>> paths;
  // An entry whose own path is refused is left out and the call still succeeds; running over the
  // limit for the whole table, as below, is an error.
  EXPECT_EQ(chain->allPaths(paths), FMOD_OK);
  EXPECT_TRUE(paths.empty());

  // Paths of 10000 characters fit a 39 KB table one by one, but 2000 of them
  // would be far more work than its bytes allow.
  auto many = loadTable(repeatedLabelChain(100, 100, 2000));
  ASSERT_LT(many->byteSize(), 40000u);
  EXPECT_EQ(many->buildPath(0, nullptr, nullptr, 0, &length), FMOD_OK);
  // 100 nodes of 100 characters make 10000, plus the terminating zero.
  EXPECT_EQ(length, 10001);
  EXPECT_EQ(many->allPaths(paths), FMOD_ERR_INTERNAL);
  EXPECT_LE(paths.size() * 10000, StringTable::kPathWorkPerByte * many->byteSize());

  // A table of real paths gives every one of them, in GUID order.
  auto game = loadTable(StringTableParts::build(gameEntries()));
  // The refused call above may have left some paths in the list.
  paths.clear();
  ASSERT_EQ(game->allPaths(paths), FMOD_OK);
  ASSERT_EQ(paths.size(), gameEntries().size());
  for (uint32_t i = 0; i < paths.size(); ++i) {
    char buffer[64];
    Guid guid;
    ASSERT_EQ(game->buildPath(i, &guid, buffer, sizeof buffer, nullptr), FMOD_OK);
    EXPECT_EQ(paths[i].first, buffer);
    EXPECT_TRUE(paths[i].second == guid) << buffer;
  }
}

}  // namespace
