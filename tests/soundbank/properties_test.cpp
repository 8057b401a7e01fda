/*
 * Checks how property blocks get from bank bytes into a PropertyList and back. The tests build a
 * PRPS block in memory, read it through Serialization::readProperties and compare the resulting
 * ids, fields and result codes; two of them also write the data out again and compare bytes. The
 * rules under test are that the list stays sorted by id, that an id appears once with the last
 * body read for it, and that entries made on demand share the list with entries read from a bank.
 */
#include "reader_fixture.h"
#include "soundbank/properties.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundBankTest;
using namespace Vesk::SoundBank;
using BankWriter::Bytes;
using BankWriter::Chunk;

// Body of one PROP chunk: id, two 16-bit words, a GUID, then two record arrays. The second array
// is empty in every body built here, so only the first can tell a replaced list from an appended
// one.
Bytes propBody(uint32_t id, uint16_t a, uint16_t b, uint32_t guidData1, std::vector<uint32_t> firstList) {
  std::vector<Bytes> records;
  for (uint32_t g : firstList) records.push_back(Bytes().guid(BankWriter::guid(g)));
  return Bytes().u32(id).u16(a).u16(b).guid(BankWriter::guid(guidData1)).raw(BankWriter::recordArray(records, true)).raw(BankWriter::recordArray({}, true));
}

// Reads "PRPS" from an item LIST "ITEM" of a version-142 bank.
FMOD_RESULT readItemProperties(std::vector<Chunk> prpsChildren, PropertyList& properties, bool withPrps = true) {
  // Returns the first failure and leaves in properties whatever was stored before it, which lets a
  // caller check partial results. The LIST is closed only after a successful read, so FMOD_OK also
  // means readProperties left no chunk of its own open.
  std::vector<Chunk> item;
  if (withPrps) item.push_back(Chunk::list("PRPS", std::move(prpsChildren)));
  MemoryReader reader(BankWriter::bankFile(142, {Chunk::list("ITEM", item)}));
  if (FMOD_RESULT r = reader->openRiff(fourCC("FEV ")); r != FMOD_OK) return r;
  RiffChunk list;
  if (FMOD_RESULT r = reader->findChunk(list, ChunkKind::List, fourCC("ITEM")); r != FMOD_OK) return r;
  if (FMOD_RESULT r = Serialization::readProperties(properties, *reader); r != FMOD_OK) return r;
  return reader->closeChunk(list);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
std::vector<uint32_t> ids(const PropertyList& properties) {
  std::vector<uint32_t> out;
  for (const PropertyRecord& p : properties) out.push_back(p.id);
  return out;
}

// A PRPS without LCNT is an empty list, while a missing PRPS is an error. LCNT decides how many
// PROP chunks are read: with 0 a present PROP is ignored, with 1 the second one is, and with 2 but
// a single PROP the search runs out and gives FMOD_ERR_FILE_NOTFOUND.
TEST(PropertyBlocks, ReadingCasesAndResults) {
  struct Case {
    const char* name;
    std::vector<Chunk> children;
    bool withPrps;
    FMOD_RESULT result;
    // Expected even when the read fails. The short PROP holds 6 bytes, enough for the id and the
    // first word, so id 4 is already in the list when the data ends.
    std::vector<uint32_t> ids;
  } cases[] = {
      {"no LCNT", {}, true, FMOD_OK, {}},
      {"LCNT 0", {Chunk::plain("LCNT", Bytes().u32(0)), Chunk::plain("PROP", propBody(1, 0, 0, 0, {}))}, true, FMOD_OK, {}},
      {"descending ids stored ascending",
       {Chunk::plain("LCNT", Bytes().u32(3)), Chunk::plain("PROP", propBody(9, 0, 0, 0, {})),
        Chunk::plain("JUNK", {1}), Chunk::plain("PROP", propBody(5, 0, 0, 0, {})), Chunk::plain("PROP", propBody(1, 0, 0, 0, {}))},
       true, FMOD_OK, {1, 5, 9}},
      {"PROP beyond the count skipped",
       {Chunk::plain("LCNT", Bytes().u32(1)), Chunk::plain("PROP", propBody(4, 0, 0, 0, {})), Chunk::plain("PROP", propBody(2, 0, 0, 0, {}))},
       true, FMOD_OK, {4}},
      {"PROP missing", {Chunk::plain("LCNT", Bytes().u32(2)), Chunk::plain("PROP", propBody(4, 0, 0, 0, {}))}, true,
       FMOD_ERR_FILE_NOTFOUND, {4}},
      {"PROP short", {Chunk::plain("LCNT", Bytes().u32(1)), Chunk::plain("PROP", Bytes().u32(4).u16(1))}, true,
       FMOD_ERR_FILE_ENDOFDATA, {4}},
      {"no PRPS", {}, false, FMOD_ERR_FILE_NOTFOUND, {}},
  };
  for (const Case& c : cases) {
    PropertyList properties;
    EXPECT_EQ(readItemProperties(c.children, properties, c.withPrps), c.result) << c.name;
    EXPECT_EQ(ids(properties), c.ids) << c.name;
  }
}

TEST(PropertyBlocks, ShuffledBlocksMergeIntoTheListByIdWithTheLastBodyWinning) {
  // 4000 records, ids 0 to 1999 twice in a scrambled order, read into a list
  // that already holds properties made on demand.
  std::vector<Chunk> children = {Chunk::plain("LCNT", Bytes().u32(4000))};
  for (uint32_t i = 0; i < 4000; ++i) {
    // 7919 shares no factor with 2000, so each run of 2000 steps visits every id once, and i and i
    // + 2000 give the same id: 1 and 2001 both give 1919. The first word holds i, which tells
    // later which of the two bodies was kept.
    const uint32_t id = (i * 7919u) % 2000u;
    children.push_back(Chunk::plain("PROP", propBody(id, static_cast<uint16_t>(i), 0, id, {})));
  }
  PropertyList properties;
  PropertyRecord* made = nullptr;
  // Ids 10 and 0 also occur in the block and must be merged, while 5000 does not and must survive.
  // That makes 2000 + 1 = 2001 entries after the read.
  for (uint32_t id : {5000u, 10u, 0u}) ASSERT_EQ(Serialization::findOrAddProperty(properties, id, &made), FMOD_OK);
  // Made after the on-demand entries, so only the steps of the read count. The budget is 4 * 4000
  // * 12 = 192000, against about 4 million for one-by-one insertion.
  const OrderingSteps steps;
  ASSERT_EQ(readItemProperties(children, properties), FMOD_OK);
  EXPECT_LE(steps.taken(), orderingBudget(4000));
  ASSERT_EQ(properties.size(), 2001u);
  uint32_t expectedId = 0;
  for (const PropertyRecord& p : properties) {
    // Ids run from 0 to 1999 and then jump to the entry made on demand.
    if (expectedId == 2000) expectedId = 5000;
    EXPECT_EQ(p.id, expectedId);
    if (p.id < 2000) {
      // The second of the two records of this id is the one kept.
      EXPECT_GE(p.firstWord, 2000u) << p.id;
      // Holds for ids 0 and 10 too: reading a body over an entry made on demand marks it as
      // present.
      EXPECT_EQ(p.present, -1);
    }
    ++expectedId;
  }
}

TEST(PropertyBlocks, RepeatedIdKeepsTheLastBodyAndWritesBackSorted) {
  PropertyList properties;
  ASSERT_EQ(readItemProperties({Chunk::plain("LCNT", Bytes().u32(3)), Chunk::plain("PROP", propBody(7, 1, 2, 0x11, {0xA})),
                                Chunk::plain("PROP", propBody(3, 5, 6, 0x22, {})), Chunk::plain("PROP", propBody(7, 8, 9, 0x33, {0xB, 0xC}))},
                               properties),
            FMOD_OK);
  // Three PROP chunks give two entries, as the second body for id 7 goes into the entry the first
  // one made.
  ASSERT_EQ(ids(properties), (std::vector<uint32_t>{3, 7}));
  const PropertyRecord& seven = properties.back();
  EXPECT_EQ(seven.firstWord, 8);
  EXPECT_EQ(seven.secondWord, 9);
  EXPECT_EQ(seven.guid.data1, 0x33u);
  // The first body for id 7 had one list member and the second has two. A size of 2 shows that the
  // list is replaced; appending would give 3.
  ASSERT_EQ(seven.firstList.size(), 2u);
  EXPECT_EQ(seven.firstList[1].data1, 0xCu);
  EXPECT_EQ(seven.present, -1);

  // A property made on demand without list members is not written back.
  PropertyRecord* made = nullptr;
  // Id 5 has to land between 3 and 7, and the returned pointer gives access to the new entry with
  // its starting values.
  ASSERT_EQ(Serialization::findOrAddProperty(properties, 5, &made), FMOD_OK);
  EXPECT_EQ(made->firstWord, 2);
  EXPECT_EQ(made->present, 0);
  ASSERT_EQ(ids(properties), (std::vector<uint32_t>{3, 5, 7}));

  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(Serialization::writeProperties(writer, properties), FMOD_OK);
  // LCNT counts the records written, which is 2, and not the 3 entries in the list. A count of 3
  // would make the next read look for a PROP that is not there.
  Bytes expected = Chunk::list("PRPS", {Chunk::plain("LCNT", Bytes().u32(2)), Chunk::plain("PROP", propBody(3, 5, 6, 0x22, {})),
                                        Chunk::plain("PROP", propBody(7, 8, 9, 0x33, {0xB, 0xC}))})
                       .write();
  EXPECT_EQ(sink.bytes(), expected.data);

  // No properties to write: a PRPS without LCNT.
  MemorySink emptySink;
  RiffWriter emptyWriter(emptySink);
  PropertyList none;
  // Reading accepts this form as an empty list, as the "no LCNT" case shows, so an empty list
  // survives a round trip.
  ASSERT_EQ(Serialization::writeProperties(emptyWriter, none), FMOD_OK);
  EXPECT_EQ(emptySink.bytes(), Chunk::list("PRPS").write().data);
}

TEST(PropertyBlocks, ReferenceEntriesAddTheirProperties) {
  // Two event-instrument entries and one snapshot entry, shared-length records.
  Bytes body = BankWriter::recordArray({Bytes().u32(12).guid(BankWriter::guid(1)).f32(0.5f),
                                        Bytes().u32(4).guid(BankWriter::guid(2)).f32(2.0f)},
                                       true);
  // The second array follows the first directly, so the two readRecordArray calls below must run
  // in this order, and the first must stop exactly at its array's end.
  body.raw(BankWriter::recordArray({Bytes().u32(8).guid(BankWriter::guid(3)).u32(10).u32(11)}, true));
  BodyReader reader(body, 142);
  ASSERT_EQ(reader.openResult, FMOD_OK);
  PropertyList instrument, snapshot;
  std::list<EventInstrumentEntry> entries;
  ASSERT_EQ(reader->readRecordArray([](uint32_t) { return FMOD_OK; },
                                    [&](uint32_t) {
                                      // The entry is appended first and then filled in place from
                                      // the record that is open during the callback.
                                      entries.emplace_back();
                                      return Serialization::readEventInstrumentEntry(entries.back(), *reader);
                                    }),
            FMOD_OK);
  std::list<SnapshotEntry> snaps;
  ASSERT_EQ(reader->readRecordArray([](uint32_t) { return FMOD_OK; },
                                    [&](uint32_t) {
                                      snaps.emplace_back();
                                      return Serialization::readSnapshotEntry(snaps.back(), *reader);
                                    }),
            FMOD_OK);
  ASSERT_EQ(Serialization::addReferencedProperties(instrument, entries), FMOD_OK);
  ASSERT_EQ(Serialization::addReferencedProperties(snapshot, snaps), FMOD_OK);
  // The entries came in the order 12, 4; the properties made for them are sorted all the same.
  EXPECT_EQ(ids(instrument), (std::vector<uint32_t>{4, 12}));
  EXPECT_EQ(ids(snapshot), (std::vector<uint32_t>{8}));
  EXPECT_EQ(snaps.front().secondValue, 11u);

  MemorySink sink;
  RiffWriter writer(sink);
  // Both writers emit bare record arrays without a chunk header, so calling them in reading order
  // must reproduce the whole body.
  ASSERT_EQ(Serialization::writeEventInstrumentEntries(writer, entries), FMOD_OK);
  ASSERT_EQ(Serialization::writeSnapshotEntries(writer, snaps), FMOD_OK);
  EXPECT_EQ(sink.bytes(), body.data);
}

}  // namespace
