/*
 * Checks the basic field kinds that the item readers are built from: scalars, strings, raw arrays
 * and record arrays. Bodies are made byte by byte, wrapped by BodyReader in a chunk with a given
 * format version, and read through RiffReader, with the result, the value and often the number of
 * bytes consumed compared. The write side goes through RiffWriter into a MemorySink, and the
 * record arrays are then read back from those very bytes. Reads advance one shared position, so
 * fields must be read in the order they were written.
 */
#include "reader_fixture.h"
#include "soundbank/riff_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace SoundBankTest;
using BankWriter::Bytes;
using Vesk::SoundBank::MemorySink;
using Vesk::SoundBank::RiffWriter;

// Reads one u32-valued field kind from a body at a format version.
struct ScalarCase {
  const char* name;
  uint32_t version;
  Bytes body;
  // Wraps the reader call so that fields of different types fit one table; flags are widened to 32
  // bits.
  std::function<FMOD_RESULT(RiffReader&, uint32_t&)> read;
  FMOD_RESULT result;
  // Expected output after the call. Since each run starts from 7, a 7 here means that the field
  // was left untouched.
  uint32_t value;
  // Bytes of the body taken. It is 0 where the version lacks the field or too few bytes remain.
  size_t consumed;
};

TEST(FieldKinds, ScalarsByVersionGate) {
  auto u32Since = [](uint32_t v) { return [v](RiffReader& r, uint32_t& out) { return r.readUInt32Since(out, v); }; };
  auto boolSince = [](uint32_t v) {
    return [v](RiffReader& r, uint32_t& out) {
      // Starts from the caller's value, so that a flag skipped by its version comes back as 7 and
      // not as 0.
      uint8_t b = static_cast<uint8_t>(out);
      FMOD_RESULT res = r.readBoolSince(b, v);
      out = b;
      return res;
    };
  };
  auto kindSince = [](uint32_t v) { return [v](RiffReader& r, uint32_t& out) { return r.readKindSince(out, v); }; };
  auto legacy = [](RiffReader& r, uint32_t& out) { return r.readLegacyEnum(out); };
  auto inverted = [](RiffReader& r, uint32_t& out) { return r.readInvertedFlag(out); };
  auto boolean = [](RiffReader& r, uint32_t& out) {
    uint8_t b = 0;
    FMOD_RESULT res = r.readBool(b);
    out = b;
    return res;
  };
  // The legacy enum maps the indexes 0, 1 and 2 to 2, 3 and 0 up to version 58, and passes the
  // number through from 59. The two refusals differ: a kind of 3 is already stored when the error
  // is returned, while a legacy index of 3 leaves the output at 7. Both have consumed their 4
  // bytes.
  const ScalarCase cases[] = {
      {"u32 since 100 at 100", 100, Bytes().u32(42), u32Since(100), FMOD_OK, 42, 4},
      {"u32 since 100 at 99 keeps default", 99, Bytes().u32(42), u32Since(100), FMOD_OK, 7, 0},
      {"bool since 80 at 80", 80, Bytes{5}, boolSince(80), FMOD_OK, 1, 1},
      {"bool since 80 at 79", 79, Bytes{5}, boolSince(80), FMOD_OK, 7, 0},
      {"bool byte 0", 100, Bytes{0}, boolean, FMOD_OK, 0, 1},
      {"kind 2", 85, Bytes().u32(2), kindSince(85), FMOD_OK, 2, 4},
      {"kind 3 is stored then refused", 85, Bytes().u32(3), kindSince(85), FMOD_ERR_FILE_BAD, 3, 4},
      {"legacy index 0 at 58", 58, Bytes().u32(0), legacy, FMOD_OK, 2, 4},
      {"legacy index 1 at 58", 58, Bytes().u32(1), legacy, FMOD_OK, 3, 4},
      {"legacy index 2 at 58", 58, Bytes().u32(2), legacy, FMOD_OK, 0, 4},
      {"legacy index 3 at 58", 58, Bytes().u32(3), legacy, FMOD_ERR_FILE_BAD, 7, 4},
      {"legacy 3 at 59 as read", 59, Bytes().u32(3), legacy, FMOD_OK, 3, 4},
      {"inverted 0", 100, Bytes{0}, inverted, FMOD_OK, 1, 1},
      {"inverted 9", 100, Bytes{9}, inverted, FMOD_OK, 0, 1},
      {"u32 past the chunk", 100, Bytes{1, 2, 3}, u32Since(1), FMOD_ERR_FILE_ENDOFDATA, 7, 0},
      {"byte past the chunk", 100, Bytes{}, inverted, FMOD_ERR_FILE_ENDOFDATA, 7, 0},
  };
  for (const ScalarCase& c : cases) {
    BodyReader reader(c.body, c.version);
    ASSERT_EQ(reader.openResult, FMOD_OK) << c.name;
    uint32_t value = 7;
    EXPECT_EQ(c.read(*reader, value), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(reader.offsetInBody(), c.consumed) << c.name;
  }
}

TEST(FieldKinds, InvertedFlagAndStringWriteBack) {
  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(writer.writeInvertedBool(1), FMOD_OK);
  ASSERT_EQ(writer.writeInvertedBool(0), FMOD_OK);
  ASSERT_EQ(writer.writeString(""), FMOD_OK);
  ASSERT_EQ(writer.writeString("abc"), FMOD_OK);
  // The inverted flags come out as 0 for 1 and 1 for 0. A string is a two-byte count, low byte
  // first, and its characters without a terminator, so the empty string is just 0, 0.
  EXPECT_EQ(sink.bytes(), (std::vector<uint8_t>{0, 1, 0, 0, 3, 0, 'a', 'b', 'c'}));
}

TEST(FieldKinds, Strings) {
  // The NUL case builds its expected string with an explicit length, as a plain literal would end
  // at the NUL. A count larger than the chunk gives an end-of-data error, but the huge count is
  // refused as a memory error.
  struct Case { const char* name; Bytes body; FMOD_RESULT result; std::string value; } cases[] = {
      {"empty", Bytes().count(0), FMOD_OK, ""},
      {"three", Bytes().str("abc"), FMOD_OK, "abc"},
      {"embedded NUL kept", Bytes().count(3).raw("a\0b", 3), FMOD_OK, std::string("a\0b", 3)},
      {"longer than the chunk", Bytes().count(9).raw("ab", 2), FMOD_ERR_FILE_ENDOFDATA, ""},
      {"too long for memory", Bytes().count(1073741823), FMOD_ERR_MEMORY, ""},
  };
  for (const Case& c : cases) {
    BodyReader reader(c.body, 100);
    std::string value;
    EXPECT_EQ(reader->readString(value), c.result) << c.name;
    // The text is compared on success alone, so the table makes no promise about the output after
    // a failure.
    if (c.result == FMOD_OK) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
}

TEST(FieldKinds, RawArrays) {
  {
    // A 24-bit array of 5 elements takes 15 bytes after its count, unpadded.
    Bytes body = Bytes().count(5);
    // The three bytes of an element are stored low byte first: 0x123456 becomes 56, 34, 12.
    for (uint32_t v : {1u, 0x123456u, 0xFFFFFFu, 0u, 0x800000u})
      body.u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v >> 16));
    // An extra byte after the array, which must stay unread.
    body.u8(0xEE);
    BodyReader reader(body, 100);
    std::vector<Vesk::SoundBank::UInt24> values;
    ASSERT_EQ(reader->readUInt24Array(values), FMOD_OK);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1].value(), 0x123456u);
    EXPECT_EQ(values[2].value(), 0xFFFFFFu);
    EXPECT_EQ(values[4].value(), 0x800000u);
    // Two bytes of count and 5 × 3 bytes of elements make 17. Any padding would have moved the
    // position further.
    EXPECT_EQ(reader.offsetInBody(), 17u);
  }
  {
    // Three arrays lie directly behind one another, so a wrong element size in one would spoil the
    // count of the next.
    BodyReader reader(Bytes().count(2).u64(0x1122334455667788ull).u64(9).count(2).u32(5).u32(6).count(3).raw("xyz", 3), 100);
    std::vector<uint64_t> wide;
    std::vector<uint32_t> narrow;
    std::vector<uint8_t> block;
    ASSERT_EQ(reader->readRawUInt64Array(wide), FMOD_OK);
    ASSERT_EQ(reader->readRawUInt32Array(narrow), FMOD_OK);
    ASSERT_EQ(reader->readByteBlock(block), FMOD_OK);
    EXPECT_EQ(wide, (std::vector<uint64_t>{0x1122334455667788ull, 9}));
    EXPECT_EQ(narrow, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(block, (std::vector<uint8_t>{'x', 'y', 'z'}));
  }
  {
    // Counts beyond the bytes present fail before allocating.
    BodyReader reader(Bytes().count(0x1000000).u32(1), 100);
    std::vector<uint64_t> wide;
    EXPECT_EQ(reader->readRawUInt64Array(wide), FMOD_ERR_FILE_ENDOFDATA);
    EXPECT_TRUE(wide.empty());
  }
}

TEST(FieldKinds, TypedRecordArraysRoundTrip) {
  using Vesk::SoundBank::Guid;
  using Vesk::SoundBank::UInt32Pair;
  // The second GUID has its first and last parts filled with ones, which would expose a field that
  // is cut short or sign-extended.
  const std::vector<Guid> guids = {toGuid(BankWriter::guid(1, 2, 3, 4)), toGuid(BankWriter::guid(0xFFFFFFFF, 9, 9, ~0ull))};
  const std::vector<UInt32Pair> pairs = {{1, 2}, {3, 4}, {5, 6}};
  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(writer.writeGuidArray(guids), FMOD_OK);
  ASSERT_EQ(writer.writeUInt32PairArray(pairs), FMOD_OK);
  ASSERT_EQ(writer.writeEmptyArray(), FMOD_OK);
  // Shared-length framing as the test writer makes it.
  std::vector<Bytes> expectedGuids = {Bytes().guid(BankWriter::guid(1, 2, 3, 4)),
                                      Bytes().guid(BankWriter::guid(0xFFFFFFFF, 9, 9, ~0ull))};
  Bytes expected = BankWriter::recordArray(expectedGuids, true);
  expected.raw(BankWriter::recordArray({Bytes().u32(1).u32(2), Bytes().u32(3).u32(4), Bytes().u32(5).u32(6)}, true));
  // An empty array is a zero count alone; no record length follows it.
  expected.u16(0);
  ASSERT_EQ(sink.bytes(), expected.data);

  Bytes body;
  body.raw(sink.bytes().data(), sink.bytes().size());
  BodyReader reader(body, 142);
  // The outputs start with old contents, seven GUIDs here and two numbers below, so the checks
  // show that a read replaces them and does not append.
  std::vector<Guid> readGuids(7);
  std::vector<UInt32Pair> readPairs;
  std::vector<uint32_t> empty{1, 2};
  ASSERT_EQ(reader->readGuidArray(readGuids), FMOD_OK);
  ASSERT_EQ(reader->readUInt32PairArray(readPairs), FMOD_OK);
  ASSERT_EQ(reader->readUInt32Array(empty), FMOD_OK);
  EXPECT_EQ(readGuids, guids);
  EXPECT_EQ(readPairs, pairs);
  EXPECT_TRUE(empty.empty());
}

TEST(FieldKinds, ScalarInsideAListIsMisuse) {
  MemoryReader reader(BankWriter::bankFile(100, {BankWriter::Chunk::list("ITEM", {BankWriter::Chunk::plain("X   ")})}));
  // Opening the file and finding the LIST must come first, because the field reads below depend on
  // which chunk the reader is in.
  ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
  RiffChunk list;
  ASSERT_EQ(reader->findChunk(list, ChunkKind::List, fourCC("ITEM")), FMOD_OK);
  std::string s;
  std::vector<Vesk::SoundBank::Guid> guids;
  // A LIST contains chunks and not fields, so reading a field straight from it is a caller's
  // mistake. It is reported as an internal error and not as a bad file.
  EXPECT_EQ(reader->readString(s), FMOD_ERR_INTERNAL);
  EXPECT_EQ(reader->readGuidArray(guids), FMOD_ERR_INTERNAL);
}

}  // namespace
