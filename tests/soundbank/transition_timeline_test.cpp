/*
 * Checks how a transition timeline is read from its TRTL chunk at the versions where the layout
 * grows, and how it is written back. The body helpers build on one another, each adding the fields
 * of a later version, and readTrtl places the result in a bank of the chosen version. The tests
 * then compare the fields that were filled, including those set before a failure, and the bytes
 * the writer produces.
 */
#include "reader_fixture.h"
#include "soundbank/transition_timeline.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundBankTest;
using namespace Vesk::SoundBank;
using BankWriter::Bytes;
using BankWriter::Chunk;

Bytes pairs(std::vector<std::pair<uint32_t, uint32_t>> values) {
  std::vector<Bytes> records;
  for (auto [a, b] : values) records.push_back(Bytes().guid(BankWriter::guid(a)).guid(BankWriter::guid(b)));
  return BankWriter::recordArray(records, true);
}
// The numbers derive from the GUID value: 5 gives a record with GUID 5 and the values 6 and 7.
Bytes refs(std::vector<uint32_t> values) {
  std::vector<Bytes> records;
  for (uint32_t v : values) records.push_back(Bytes().guid(BankWriter::guid(v)).u32(v + 1).u32(v + 2));
  return BankWriter::recordArray(records, true);
}

// No body means no TRTL chunk at all, which differs from an empty one. The NEXT chunk must still
// be found afterwards, so the result also shows that reading left the reader in a usable place.
FMOD_RESULT readTrtl(uint32_t version, std::optional<Bytes> body, TransitionTimeline& t) {
  std::vector<Chunk> chunks;
  if (body) chunks.push_back(Chunk::plain("TRTL", *body));
  chunks.push_back(Chunk::plain("NEXT"));
  MemoryReader reader(BankWriter::bankFile(version, chunks));
  if (FMOD_RESULT r = reader->openRiff(fourCC("FEV ")); r != FMOD_OK) return r;
  if (FMOD_RESULT r = Serialization::readTransitionTimeline(t, *reader); r != FMOD_OK) return r;
  RiffChunk next;
  return reader->findChunk(next, ChunkKind::Plain, fourCC("NEXT"));
}

// One value, one pair list and two reference lists; the second and third values come only with the
// later bodies.
Bytes body61() { return Bytes().u32(4).raw(pairs({{1, 2}})).raw(refs({5})).raw(refs({})); }
Bytes body125() { return Bytes(body61()).u32(6).u32(7).raw(pairs({})).raw(pairs({{3, 4}, {5, 6}})).guid(BankWriter::guid(0x77)); }
Bytes body126() { return Bytes(body125()).raw(pairs({{8, 9}})); }

TEST(TransitionTimeline, BodiesByVersion) {
  struct Case {
    const char* name;
    uint32_t version;
    std::optional<Bytes> body;
    FMOD_RESULT result;
    uint32_t first, second, third;
    size_t pairs3, pairs4;
  } cases[] = {
      {"version 61 copies the first value", 61, body61(), FMOD_OK, 4, 4, 0, 0, 0},
      {"version 125 ends after the GUID", 125, body125(), FMOD_OK, 4, 6, 7, 2, 0},
      {"version 126 has pair list 4", 126, body126(), FMOD_OK, 4, 6, 7, 2, 1},
      {"empty at 68 keeps defaults", 68, Bytes{}, FMOD_OK, 0, 0, 0, 0, 0},
      {"empty at 67 is read", 67, Bytes{}, FMOD_ERR_FILE_ENDOFDATA, 0, 0, 0, 0, 0},
      {"version 126 body cut", 126, body125(), FMOD_ERR_FILE_ENDOFDATA, 4, 6, 7, 2, 0},
      {"no TRTL", 142, std::nullopt, FMOD_ERR_FILE_NOTFOUND, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TransitionTimeline t;
    EXPECT_EQ(readTrtl(c.version, c.body, t), c.result) << c.name;
    EXPECT_EQ(t.firstValue, c.first) << c.name;
    EXPECT_EQ(t.secondValue, c.second) << c.name;
    EXPECT_EQ(t.thirdValue, c.third) << c.name;
    EXPECT_EQ(t.pairs3.size(), c.pairs3) << c.name;
    EXPECT_EQ(t.pairs4.size(), c.pairs4) << c.name;
  }
  TransitionTimeline t;
  ASSERT_EQ(readTrtl(126, body126(), t), FMOD_OK);
  EXPECT_EQ(t.pairs3.back().second.data1, 6u) << "file order kept";
  ASSERT_EQ(t.refs1.size(), 1u);
  EXPECT_EQ(t.refs1[0].secondValue, 7u);
  EXPECT_EQ(t.timelineGuid.data1, 0x77u);
}

TEST(TransitionTimeline, WriterRoundTripAndEmptyForm) {
  TransitionTimeline t;
  ASSERT_EQ(readTrtl(142, body126(), t), FMOD_OK);
  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(Serialization::writeTransitionTimeline(writer, t), FMOD_OK);
  // The bytes match the 126 body, so the layout is the same at 142.
  EXPECT_EQ(sink.bytes(), Chunk::plain("TRTL", body126()).write().data);

  // A first value of 0 writes an empty chunk, whatever the lists hold.
  t.firstValue = 0;
  MemorySink emptySink;
  RiffWriter emptyWriter(emptySink);
  ASSERT_EQ(Serialization::writeTransitionTimeline(emptyWriter, t), FMOD_OK);
  EXPECT_EQ(emptySink.bytes(), Chunk::plain("TRTL").write().data);
}

}  // namespace
