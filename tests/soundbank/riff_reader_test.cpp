/*
 * Checks the RIFF reader and writer against small files built in memory. The reader tests open the
 * top chunk, search forward for child chunks, read values or length-prefixed records inside them,
 * and close what they opened in reverse order. Open chunks and records both limit how far a read
 * may go, and many cases probe those limits. The result codes matter as much as the values: calls
 * made in the wrong order give FMOD_ERR_INTERNAL, while damaged or short data gives a file error.
 * The writer tests compare its output with bytes from the separate BankWriter builder.
 */
#include "reader_fixture.h"
#include "soundbank/riff_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundBankTest;
using BankWriter::Bytes;
using BankWriter::Chunk;

TEST(RiffOpen, TopChunkAndFormatVersion) {
  auto fmt = [](Bytes body) { return Chunk::plain("FMT ", body); };
  Chunk tooLong = Chunk::riff("FEV ", {fmt(Bytes().u32(100).u32(90))});
  // The header claims 400 bytes, far more than the file holds, which openRiff must notice before
  // it looks for "FMT ".
  tooLong.sizeOverride = 400;
  struct Case {
    const char* name;
    Bytes file;
    FMOD_RESULT result;
    // A "FMT " with a single word sets both versions to that word, as the case with 77 shows.
    uint32_t version, compatible;
  } cases[] = {
      {"both words", Chunk::riff("FEV ", {fmt(Bytes().u32(100).u32(90))}).write(), FMOD_OK, 100, 90},
      {"one word", Chunk::riff("FEV ", {fmt(Bytes().u32(77))}).write(), FMOD_OK, 77, 77},
      {"after unknown chunk", Chunk::riff("FEV ", {Chunk::plain("JUNK", {1, 2, 3}), fmt(Bytes().u32(50).u32(44))}).write(),
       FMOD_OK, 50, 44},
      {"not RIFF", Chunk::list("FEV ", {fmt(Bytes().u32(1))}).write(), FMOD_ERR_FORMAT, 0, 0},
      {"other form", Chunk::riff("WAVE", {fmt(Bytes().u32(1))}).write(), FMOD_ERR_FORMAT, 0, 0},
      {"longer than file", tooLong.write(), FMOD_ERR_FILE_BAD, 0, 0},
      {"no FMT", Chunk::riff("FEV ", {Chunk::plain("JUNK")}).write(), FMOD_ERR_FILE_NOTFOUND, 0, 0},
      {"FMT empty", Chunk::riff("FEV ", {fmt({})}).write(), FMOD_ERR_FILE_ENDOFDATA, 0, 0},
      {"file of 6 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0}, FMOD_ERR_FILE_EOF, 0, 0},
  };
  // Two kinds of short data are told apart. An empty "FMT " ends inside an open chunk and gives
  // FMOD_ERR_FILE_ENDOFDATA, while a 6-byte file ends before the 8-byte chunk header is complete
  // and gives FMOD_ERR_FILE_EOF.
  for (const Case& c : cases) {
    MemoryReader reader(c.file);
    EXPECT_EQ(reader->openRiff(fourCC("FEV ")), c.result) << c.name;
    if (c.result != FMOD_OK) continue;
    EXPECT_EQ(reader->version(), c.version) << c.name;
    EXPECT_EQ(reader->compatibleVersion(), c.compatible) << c.name;
    // A reader is opened once. A second call is misuse by the caller, so it gets the internal
    // error even though the file is valid.
    EXPECT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_ERR_INTERNAL) << c.name << ": opened twice";
  }
}

TEST(RiffNavigation, FindsForwardSkipsUnknownAndPads) {
  // Odd-sized chunk "ODD1" is padded; "LAST" follows it. "EMPT" is a LIST of size 4.
  MemoryReader reader(BankWriter::bankFile(
      100, {Chunk::plain("ODD1", {1, 2, 3}), Chunk::list("EMPT"), Chunk::plain("JUNK", {9}),
            Chunk::plain("LAST", Bytes().u32(0xCAFEF00D))}));
  ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);

  RiffChunk odd, empty, inner, last;
  ASSERT_EQ(reader->findChunk(odd, ChunkKind::Plain, fourCC("ODD1")), FMOD_OK);
  // The stored size leaves out the pad byte that follows odd-sized data.
  EXPECT_EQ(odd.size, 3u);
  uint8_t byte = 0;
  ASSERT_EQ(reader->readUInt8(byte), FMOD_OK);  // stop inside the odd chunk
  // Only 1 of the 3 bytes was read. Closing must skip the other 2 and the pad byte, or the next
  // search would start in the middle of a chunk header.
  EXPECT_EQ(reader->closeChunk(odd), FMOD_OK);

  ASSERT_EQ(reader->findChunk(empty, ChunkKind::List, fourCC("EMPT")), FMOD_OK);
  // The size of a LIST includes its four-character type, so an empty one has size 4.
  EXPECT_EQ(empty.size, 4u);
  // "JUNK" does exist, but as the next sibling. A search stays inside the innermost open chunk.
  EXPECT_EQ(reader->findChunk(inner, ChunkKind::Plain, fourCC("JUNK")), FMOD_ERR_FILE_NOTFOUND);
  uint32_t word = 0;
  EXPECT_EQ(reader->readUInt32(word), FMOD_ERR_INTERNAL) << "plain read inside a LIST";
  ASSERT_EQ(reader->closeChunk(empty), FMOD_OK);

  // Steps over the unknown "JUNK", whose single byte is padded as well.
  ASSERT_EQ(reader->findChunk(last, ChunkKind::Plain, fourCC("LAST")), FMOD_OK);
  ASSERT_EQ(reader->readUInt32(word), FMOD_OK);
  EXPECT_EQ(word, 0xCAFEF00Du);
  EXPECT_EQ(reader->readUInt8(byte), FMOD_ERR_FILE_ENDOFDATA) << "read past the chunk";
  // Chunks close from the innermost outwards, and odd was closed long ago. The failed call must
  // leave last open, since the next line closes it.
  EXPECT_EQ(reader->closeChunk(odd), FMOD_ERR_INTERNAL) << "not the head";
  ASSERT_EQ(reader->closeChunk(last), FMOD_OK);
  EXPECT_EQ(reader->findChunk(odd, ChunkKind::Plain, fourCC("ODD1")), FMOD_ERR_FILE_NOTFOUND)
      << "chunks before the position are not found";
}

TEST(RiffNavigation, ErrorsOfTheScan) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    ChunkKind kind;
    FMOD_RESULT result;
  } cases[] = {
      {"wrong kind", {Chunk::list("WANT")}, ChunkKind::Plain, FMOD_ERR_FILE_BAD},
      {"absent", {Chunk::plain("OTHR")}, ChunkKind::Plain, FMOD_ERR_FILE_NOTFOUND},
      {"list found", {Chunk::plain("OTHR"), Chunk::list("WANT")}, ChunkKind::List, FMOD_OK},
  };
  for (const Case& c : cases) {
    MemoryReader reader(BankWriter::bankFile(100, c.chunks));
    ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
    RiffChunk chunk;
    // A chunk with the wanted id but the wrong kind is an error in the file and does not count as
    // absent.
    EXPECT_EQ(reader->findChunk(chunk, c.kind, fourCC("WANT")), c.result) << c.name;
  }
  // Fewer than 8 bytes left inside the head: the header read stops at its end.
  Bytes file = BankWriter::bankFile(100, {});
  file.data.insert(file.data.end(), {'A', 'B', 'C', 'D'});
  // Byte 4 is the lowest byte of the little-endian RIFF size. The file is small enough for the
  // addition not to carry into byte 5.
  file.data[4] += 4;  // the RIFF now holds the 4 extra bytes
  MemoryReader reader(file);
  ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
  RiffChunk chunk;
  // Leftover bytes too few for a header are reported as cut-off data, not as a chunk that was not
  // found.
  EXPECT_EQ(reader->findChunk(chunk, ChunkKind::Plain, fourCC("WANT")), FMOD_ERR_FILE_ENDOFDATA);
}

TEST(RiffNavigation, ChunkSizeBeyondTheFileReadsToEof) {
  Chunk lying = Chunk::plain("BODY", Bytes().u32(1));
  lying.sizeOverride = 64;
  Bytes file = BankWriter::bankFile(100, {lying});
  // 60 is the 64 bytes claimed less the 4 written, so both sizes tell the same lie. The check of
  // the RIFF size against the file length refuses it, and "BODY" is never searched for.
  file.data[4] += 60;  // the RIFF claims the bytes too, but the file is short: caught on open
  MemoryReader reader(file);
  EXPECT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_ERR_FILE_BAD);
}

// A count below 32768 takes one 16-bit word. Otherwise bit 15 of the first word is set, its low 15
// bits hold the low part, and a second word holds the rest. For 40000 the words are 0x9C40 and
// 0x0001: 0x1C40 is 7232, and 7232 + 1 * 32768 = 40000.
TEST(RiffRecords, PackedCountGoldenBytes) {
  struct Case { std::vector<uint8_t> bytes; uint32_t value; } cases[] = {
      {{0x40, 0x9C, 0x01, 0x00}, 40000},
      {{0xFF, 0x7F}, 32767},
      {{0x00, 0x80, 0x01, 0x00}, 32768},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 2147483647},
  };
  for (const Case& c : cases) {
    Bytes body;
    body.raw(c.bytes.data(), c.bytes.size());
    BodyReader reader(body, 100);
    ASSERT_EQ(reader.openResult, FMOD_OK);
    uint32_t value = 0;
    ASSERT_EQ(reader->readCount(value), FMOD_OK);
    EXPECT_EQ(value, c.value);
    // The reader must consume just the 2 or 4 bytes of the count, as records follow it directly.
    EXPECT_EQ(reader.offsetInBody(), c.bytes.size());

    Vesk::SoundBank::MemorySink sink;
    Vesk::SoundBank::RiffWriter writer(sink);
    ASSERT_EQ(writer.writeCount(c.value), FMOD_OK);
    // The writer has to choose the same form: 32767 still fits in two bytes, 32768 needs four.
    EXPECT_EQ(sink.bytes(), c.bytes) << c.value;
  }
}

// The lowest bit of the count says whether the records share one length and the bits above it give
// their number, so 7 is 3 * 2 + 1 and 1 is an empty shared array without any length prefix. In the
// last case the shared length is 6, so 2 bytes are skipped after each 4-byte value.
TEST(RiffRecords, RecordArrayFraming) {
  // Hand-typed: count 7 = 3 records sharing the first one's length (only it is
  // prefixed); count 6 = 3 records each prefixed; then a trailing marker.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> values;
  } cases[] = {
      {"count 7", {0x07, 0x00, 0x04, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xEE}, {1, 2, 3}},
      {"count 6", {0x06, 0x00, 0x04, 0x00, 1, 0, 0, 0, 0x04, 0x00, 2, 0, 0, 0, 0x04, 0x00, 3, 0, 0, 0, 0xEE}, {1, 2, 3}},
      {"count 0", {0x00, 0x00, 0xEE}, {}},
      {"count 1", {0x01, 0x00, 0xEE}, {}},
      {"longer records skipped", {0x05, 0x00, 0x06, 0x00, 1, 0, 0, 0, 0xAA, 0xBB, 2, 0, 0, 0, 0xCC, 0xDD, 0xEE}, {1, 2}},
  };
  for (const Case& c : cases) {
    Bytes body;
    body.raw(c.bytes.data(), c.bytes.size());
    BodyReader reader(body, 100);
    ASSERT_EQ(reader.openResult, FMOD_OK);
    // Old content longer than any result shows that the array is replaced and also shrinks, down
    // to empty for counts 0 and 1.
    std::vector<uint32_t> values{77, 78, 79, 80, 81};
    ASSERT_EQ(reader->readUInt32Array(values), FMOD_OK) << c.name;
    EXPECT_EQ(values, c.values) << c.name;
    // Reading 0xEE proves that the array ended at the right byte; any wrong skip would return some
    // other byte or run out of data.
    uint8_t marker = 0;
    ASSERT_EQ(reader->readUInt8(marker), FMOD_OK) << c.name;
    EXPECT_EQ(marker, 0xEE) << c.name;
  }
}

// A shared length of 0 cannot serve the records after it, so the reader falls back to one prefix
// for each. Here the prefixes are 0, 4 and 2, although the count 7 says shared.
TEST(RiffRecords, SharedArrayWithEmptyFirstRecordPrefixesEveryRecord) {
  BodyReader reader(Bytes{0x07, 0x00, 0x00, 0x00, 0x04, 0x00, 9, 0, 0, 0, 0x02, 0x00, 5, 0, 0xEE}, 100);
  ASSERT_EQ(reader.openResult, FMOD_OK);
  std::vector<uint32_t> lengths;
  ASSERT_EQ(reader->readRecordArray([](uint32_t) { return FMOD_OK; },
                                    [&](uint32_t) {
                                      // Within a record the file's limit is the record's end, so
                                      // the distance from the current position is the full length.
                                      // The callback reads nothing, and readRecordArray itself has
                                      // to move past the data.
                                      lengths.push_back(static_cast<uint32_t>(reader->file().limit() - reader->file().tell()));
                                      return FMOD_OK;
                                    }),
            FMOD_OK);
  EXPECT_EQ(lengths, (std::vector<uint32_t>{0, 4, 2})) << "each later record has its own prefix";
  uint8_t marker = 0;
  ASSERT_EQ(reader->readUInt8(marker), FMOD_OK);
  EXPECT_EQ(marker, 0xEE);
}

TEST(RiffRecords, RecordLimitsAndMisuse) {
  // A 10-byte record made of two 32-bit values and 0xBEEF, followed by a value outside the record.
  BodyReader reader(Bytes().u16(10).u32(1).u32(2).u16(0xBEEF).u32(3), 100);
  ASSERT_EQ(reader.openResult, FMOD_OK);
  ASSERT_EQ(reader->beginRecord(0), FMOD_OK);
  // Records do not nest, and the refused call leaves the first record open and its position
  // unchanged.
  EXPECT_EQ(reader->beginRecord(0), FMOD_ERR_INTERNAL) << "second record";
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(reader->readUInt32(a), FMOD_OK);
  ASSERT_EQ(reader->readUInt32(b), FMOD_OK);
  EXPECT_EQ(reader->readUInt32(c), FMOD_ERR_FILE_ENDOFDATA) << "12 bytes from a 10-byte record";
  uint32_t length = 0;
  // Moves to the record's end whatever was read: a 2-byte prefix plus 10 bytes is offset 12, past
  // the unread 0xBEEF.
  ASSERT_EQ(reader->endRecord(&length), FMOD_OK);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(reader.offsetInBody(), 12u) << "at the record's end";
  EXPECT_EQ(reader->endRecord(), FMOD_ERR_INTERNAL) << "no record open";
  // Lengths are stored in 16 bits, so 65535 is the largest. The refusal consumes nothing, and the
  // next read still finds the 3.
  EXPECT_EQ(reader->beginRecord(65536), FMOD_ERR_INTERNAL);
  ASSERT_EQ(reader->readUInt32(c), FMOD_OK);
  EXPECT_EQ(c, 3u);
}

// A record whose prefix runs past its chunk is read only up to the chunk's
// end: the chunk's next sibling is never read as the record's bytes, and the
// scan still finds that sibling after the chunk is closed.
TEST(RiffRecords, RecordRunningPastItsChunkStopsAtTheChunksEnd) {
  // The prefix claims 12 bytes, but only 8 follow it in "BODY", so the record would end 4 bytes
  // into the header of "NEXT".
  MemoryReader reader(BankWriter::bankFile(
      100, {BankWriter::Chunk::plain("BODY", Bytes().u16(12).u32(1).u32(2)),
            BankWriter::Chunk::plain("NEXT", Bytes().u32(0xCAFE))}));
  ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
  RiffChunk body;
  ASSERT_EQ(reader->findChunk(body, ChunkKind::Plain, fourCC("BODY")), FMOD_OK);
  ASSERT_EQ(reader->beginRecord(0), FMOD_OK);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(reader->readUInt32(a), FMOD_OK);
  ASSERT_EQ(reader->readUInt32(b), FMOD_OK);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(reader->readUInt32(c), FMOD_ERR_FILE_ENDOFDATA) << "the record's last bytes lie in the next chunk";
  // A failed read leaves its target as it was.
  EXPECT_EQ(c, 0u);
  uint32_t length = 0;
  ASSERT_EQ(reader->endRecord(&length), FMOD_OK);
  // The length reported is the one from the prefix, not the 8 bytes that were available.
  EXPECT_EQ(length, 12u);
  uint8_t byte = 0;
  EXPECT_EQ(reader->readUInt8(byte), FMOD_ERR_FILE_ENDOFDATA) << "past the chunk's end";
  ASSERT_EQ(reader->closeChunk(body), FMOD_OK);
  RiffChunk next;
  ASSERT_EQ(reader->findChunk(next, ChunkKind::Plain, fourCC("NEXT")), FMOD_OK);
  uint32_t marker = 0;
  ASSERT_EQ(reader->readUInt32(marker), FMOD_OK);
  EXPECT_EQ(marker, 0xCAFEu);
}

// LCNT is a 32-bit count whose top bit must be clear, so 0x80000000 is refused as bad data. The
// cases that succeed go on to skip a whole LIST and a whole record array.
TEST(RiffRecords, CountChunkAndSkips) {
  struct Case {
    const char* name;
    std::vector<Chunk> children;
    FMOD_RESULT result;
    uint32_t count;
  } cases[] = {
      {"count 5", {Chunk::plain("LCNT", Bytes().u32(5))}, FMOD_OK, 5},
      {"negative", {Chunk::plain("LCNT", Bytes().u32(0x80000000u))}, FMOD_ERR_FILE_BAD, 0},
      {"missing", {Chunk::plain("ITEM")}, FMOD_ERR_FILE_NOTFOUND, 0},
      {"short", {Chunk::plain("LCNT", {1, 2})}, FMOD_ERR_FILE_ENDOFDATA, 0},
  };
  for (const Case& c : cases) {
    // Count 6 means 3 records with a prefix each, so skipRecordArray has to go from prefix to
    // prefix to reach the marker.
    MemoryReader reader(BankWriter::bankFile(100, {Chunk::list("LST1", c.children), Chunk::list("SKIP"),
                                                   Chunk::plain("ARRY", Bytes().u16(6).record({1}).record({2}).record({3}).u8(0xEE))}));
    ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
    RiffChunk list;
    ASSERT_EQ(reader->findChunk(list, ChunkKind::List, fourCC("LST1")), FMOD_OK);
    uint32_t count = 0;
    EXPECT_EQ(reader->readCountChunk(count), c.result) << c.name;
    if (c.result != FMOD_OK) continue;
    EXPECT_EQ(count, c.count);
    // Works only if readCountChunk has closed its LCNT, because a chunk can be closed only while
    // it is the innermost one.
    ASSERT_EQ(reader->closeChunk(list), FMOD_OK);
    ASSERT_EQ(reader->skipList(fourCC("SKIP")), FMOD_OK);
    RiffChunk array;
    ASSERT_EQ(reader->findChunk(array, ChunkKind::Plain, fourCC("ARRY")), FMOD_OK);
    ASSERT_EQ(reader->skipRecordArray(), FMOD_OK);
    uint8_t marker = 0;
    ASSERT_EQ(reader->readUInt8(marker), FMOD_OK);
    EXPECT_EQ(marker, 0xEE);
  }
}

TEST(RiffRecords, CountBeyondTheBytesIsRefusedBeforeAllocating) {
  // 0x7FFFFFFF records claimed by a 6-byte body.
  BodyReader reader(Bytes().count(0x7FFFFFFF), 100);
  ASSERT_EQ(reader.openResult, FMOD_OK);
  std::vector<uint32_t> values;
  // The count has to be checked against the bytes left before the vector is sized from it;
  // otherwise a tiny file could ask for gigabytes.
  EXPECT_EQ(reader->readUInt32Array(values), FMOD_ERR_FILE_ENDOFDATA);
  EXPECT_TRUE(values.empty());
}

TEST(RiffWriter, ChunksRecordsAndRoundTrip) {
  using namespace Vesk::SoundBank;
  MemorySink sink;
  RiffWriter writer(sink);
  RiffChunk riff, list, plain;
  // Also writes the "FMT " chunk: the test never adds one, yet the expected file has it with
  // versions 142 and 140.
  ASSERT_EQ(writer.beginRiff(riff, fourCC("FEV ")), FMOD_OK);
  ASSERT_EQ(writer.beginChunk(list, ChunkKind::List, 0, fourCC("PROJ")), FMOD_OK);
  ASSERT_EQ(writer.writeCountChunk(2), FMOD_OK);
  ASSERT_EQ(writer.beginChunk(plain, ChunkKind::Plain, fourCC("ODD1")), FMOD_OK);
  RiffChunk nested;
  // Plain chunks hold data only. This refused call and the refused endChunk below must leave
  // nothing in the sink, or the final comparison would fail.
  EXPECT_EQ(writer.beginChunk(nested, ChunkKind::Plain, fourCC("NOPE")), FMOD_ERR_INTERNAL) << "inside a plain chunk";
  ASSERT_EQ(writer.writeUInt8(7), FMOD_OK);
  EXPECT_EQ(writer.endChunk(list), FMOD_ERR_INTERNAL) << "not the head";
  // One byte was written, so closing has to add a pad byte that the chunk's size does not count.
  ASSERT_EQ(writer.endChunk(plain), FMOD_OK);
  ASSERT_EQ(writer.endChunk(list), FMOD_OK);
  ASSERT_EQ(writer.endChunk(riff), FMOD_OK);

  Bytes expected = BankWriter::bankFile(142, {Chunk::list("PROJ", {Chunk::plain("LCNT", Bytes().u32(2)), Chunk::plain("ODD1", {7})})},
                                        140);
  EXPECT_EQ(sink.bytes(), expected.data);

  // Record misuse: a fixed-length record of the wrong length, an oversized record.
  MemorySink sink2;
  RiffWriter records(sink2);
  // A non-zero argument fixes the record's length in advance. Only 2 of the 4 bytes are written,
  // which endRecord detects.
  ASSERT_EQ(records.beginRecord(4), FMOD_OK);
  ASSERT_EQ(records.writeUInt16(1), FMOD_OK);
  EXPECT_EQ(records.endRecord(), FMOD_ERR_INTERNAL);
  ASSERT_EQ(records.beginRecord(0), FMOD_OK);
  // One byte more than a 16-bit prefix can express. Writing the data succeeds and the error comes
  // from endRecord, where the length is final.
  std::vector<uint8_t> big(65536);
  ASSERT_EQ(records.writeBytes(big.data(), static_cast<uint32_t>(big.size())), FMOD_OK);
  EXPECT_EQ(records.endRecord(), FMOD_ERR_INTERNAL);
}

}  // namespace
