/*
 * Checks how the string table index chunk is read from bank files built in memory. Each test
 * writes a chunk body by hand and passes it through one helper, which returns the first error met,
 * so a single result covers opening, parsing and where the reader ends up.
 */
#include "reader_fixture.h"
#include "soundbank/string_table_index.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundBankTest;
using namespace Vesk::SoundBank;
using BankWriter::Bytes;
using BankWriter::Chunk;

// Looking up NEXT after the parse shows that the reader can still reach the chunk that follows,
// even when STBL is empty.
FMOD_RESULT readStbl(uint32_t version, Bytes body, std::unique_ptr<StringTableIndex>& index, uint64_t* bodyBytes = nullptr) {
  // Taken before the body is moved into the chunk below.
  const uint32_t size = static_cast<uint32_t>(body.size());
  MemoryReader reader(BankWriter::bankFile(version, {Chunk::plain("STBL", std::move(body)), Chunk::plain("NEXT", {})}));
  if (FMOD_RESULT r = reader->openRiff(fourCC("FEV ")); r != FMOD_OK) return r;
  if (FMOD_RESULT r = Serialization::readStringTableIndex(index, *reader); r != FMOD_OK) return r;
  if (bodyBytes) *bodyBytes = size;
  RiffChunk next;
  return reader->findChunk(next, ChunkKind::Plain, fourCC("NEXT"));
}

// The trailing 32-bit value is required from version 124 on; at 123 it is absent and stays 0. A
// narrow entry takes three bytes, so a count of 4 followed by one byte runs past the chunk.
TEST(StringTableIndex, FieldsByVersion) {
  Bytes wide = Bytes().count(2).u64(0xAABBCCDDEEFF0011ull).u64(3);
  Bytes narrow = Bytes().count(1).u8(1).u8(2).u8(3);
  struct Case {
    const char* name;
    uint32_t version;
    Bytes body;
    FMOD_RESULT result;
    size_t wide, narrow;
    uint32_t second;
  } cases[] = {
      {"both arrays empty at 124: 4 + 2 + 2 + 4 bytes", 124, Bytes().u32(1).u32(5).u16(0).u16(0).u32(9), FMOD_OK, 0, 0, 9},
      {"both arrays empty at 123: 4 + 2 + 2 bytes", 123, Bytes().u32(1).u32(5).u16(0).u16(0), FMOD_OK, 0, 0, 0},
      {"filled", 142, Bytes().u32(1).u32(5).raw(wide).raw(narrow).u32(7), FMOD_OK, 2, 1, 7},
      {"second value missing at 124", 124, Bytes().u32(1).u32(5).u16(0).u16(0), FMOD_ERR_FILE_ENDOFDATA, 0, 0, 0},
      {"kind 0", 142, Bytes().u32(0).u32(5).u16(0).u16(0).u32(9), FMOD_ERR_FILE_BAD, 0, 0, 0},
      {"narrow array past the chunk", 142, Bytes().u32(1).u32(5).u16(0).count(4).u8(1), FMOD_ERR_FILE_ENDOFDATA, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<StringTableIndex> index;
    EXPECT_EQ(readStbl(c.version, c.body, index), c.result) << c.name;
    // A failed read promises nothing about the index, so only its result is checked.
    if (c.result != FMOD_OK) continue;
    ASSERT_TRUE(index) << c.name;
    EXPECT_EQ(index->firstValue, 5u);
    EXPECT_EQ(index->wideValues.size(), c.wide) << c.name;
    EXPECT_EQ(index->narrowValues.size(), c.narrow) << c.name;
    EXPECT_EQ(index->secondValue, c.second) << c.name;
  }
  std::unique_ptr<StringTableIndex> index;
  ASSERT_EQ(readStbl(142, Bytes().u32(1).u32(5).raw(wide).raw(narrow).u32(7), index), FMOD_OK);
  EXPECT_EQ(index->wideValues[0], 0xAABBCCDDEEFF0011ull);
  // Low byte first: 1, 2, 3 gives 0x030201.
  EXPECT_EQ(index->narrowValues[0].value(), 0x030201u);
}

TEST(StringTableIndex, EmptyChunkMakesNoIndex) {
  std::unique_ptr<StringTableIndex> index;
  // An empty body is a success that leaves the pointer null, so callers must check it.
  EXPECT_EQ(readStbl(142, {}, index), FMOD_OK);
  EXPECT_FALSE(index);
}

TEST(StringTableIndex, LargeCountsUseTheFourBytePackedCount) {
  Bytes body = Bytes().u32(1).u32(0).count(0x8000);
  for (int i = 0; i < 0x8000; ++i) body.u64(static_cast<uint64_t>(i));
  body.u16(0).u32(1);
  // The count starts at byte 8, after two 32-bit fields, with its low byte first.
  ASSERT_EQ(body.data[8], 0x00);
  ASSERT_EQ(body.data[9], 0x80);
  std::unique_ptr<StringTableIndex> index;
  ASSERT_EQ(readStbl(142, body, index), FMOD_OK);
  ASSERT_EQ(index->wideValues.size(), 0x8000u);
  // Values run from 0, so the last of 0x8000 is 0x7FFF.
  EXPECT_EQ(index->wideValues.back(), 0x7FFFu);
}

}  // namespace
