/*
 * Feeds hand-built bodies to the condition program reader and compares the result code and the
 * bytes kept. A program is a length followed by a run of little-endian words, where the low byte
 * of an instruction word gives the opcode and so the number of operands. Older versions store
 * conditions as a GUID and two floats, which the reader turns into the same instruction form.
 * Writing goes through RiffWriter into a MemorySink, so a round trip can be compared byte for
 * byte. BodyReader supplies the format version that selects between the forms.
 */
#include "reader_fixture.h"
#include "soundbank/condition_program.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundBankTest;
using namespace Vesk::SoundBank;
using BankWriter::Bytes;

// The first word of a body is the length L, and the instructions must fill exactly L bytes. In the
// long row, opcode 16 takes one operand (8 bytes), 17 a GUID (20) and 0x5020 two words (12). The
// other seven stand alone at 4 bytes each, so the sum is 68. The last word, 0xABCDEF00, passes as
// opcode 0 because its upper bytes do not affect the opcode.
TEST(ConditionPrograms, ChecksOfTheInstructionRun) {
  struct Case {
    const char* name;
    Bytes body;
    FMOD_RESULT result;
    // Bytes left in the program afterwards. An instruction error leaves the bytes already loaded,
    // 4 or 6 here, while a length larger than the chunk leaves none.
    size_t length;
  } cases[] = {
      {"empty", Bytes().u32(0), FMOD_OK, 0},
      {"every opcode", Bytes().u32(4 + 8 + 20 + 12 + 4 + 4 + 4 + 4 + 4 + 4)
                           .u32(0).u32(16).u32(9).u32(17).guid(BankWriter::guid(3)).u32(0x5020).u32(1).u32(2)
                           .u32(1).u32(2).u32(3).u32(18).u32(48).u32(0xABCDEF00),
       FMOD_OK, 68},
      {"operand past L", Bytes().u32(4).u32(16).u32(9), FMOD_ERR_INTERNAL, 4},
      {"word past L", Bytes().u32(6).u32(0).u16(0), FMOD_ERR_INTERNAL, 6},
      {"unknown opcode", Bytes().u32(4).u32(4), FMOD_ERR_INTERNAL, 4},
      {"L past the chunk", Bytes().u32(8).u32(0), FMOD_ERR_FILE_ENDOFDATA, 0},
  };
  for (const Case& c : cases) {
    BodyReader reader(c.body, 142);
    ConditionProgram program;
    EXPECT_EQ(Serialization::readConditionProgram(program, *reader), c.result) << c.name;
    EXPECT_EQ(program.bytes.size(), c.length) << c.name;
  }
}

TEST(ConditionPrograms, WritesBackUnchanged) {
  // The length 40 is 20 for opcode 17 with its GUID, 12 for 0x5020 with two floats, and 4 each for
  // 0x1002 and 0x77000030.
  const Bytes body = Bytes().u32(40).u32(17).guid(BankWriter::guid(0x01020304, 5, 6, 0x0708090A0B0C0D0Eull))
                         .u32(0x5020).f32(1.5f).f32(-2).u32(0x1002).u32(0x77000030);
  BodyReader reader(body, 142);
  ConditionProgram program;
  ASSERT_EQ(Serialization::readConditionProgram(program, *reader), FMOD_OK);
  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(Serialization::writeConditionProgram(writer, program), FMOD_OK);
  EXPECT_EQ(sink.bytes(), body.data) << "0x5020 is opcode 32 and stays as read";

  MemorySink emptySink;
  RiffWriter emptyWriter(emptySink);
  // An empty program is still written as a length of zero, because the reader expects that word to
  // be there.
  ASSERT_EQ(Serialization::writeConditionProgram(emptyWriter, ConditionProgram{}), FMOD_OK);
  EXPECT_EQ(emptySink.bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

  ConditionProgram bad;
  // Opcode 16 without its operand. The writer runs the instruction check too, so a program that
  // could not be read back is refused.
  bad.bytes = {16, 0, 0, 0};
  MemorySink badSink;
  RiffWriter badWriter(badSink);
  EXPECT_EQ(Serialization::writeConditionProgram(badWriter, bad), FMOD_ERR_INTERNAL);
}

TEST(ConditionPrograms, LegacyTransitionConditions) {
  // Each legacy condition is 24 bytes, a GUID and two floats, and becomes 32 bytes of program: 20
  // for the GUID instruction and 12 for the floats. The second and third add 4 before and 4 after,
  // giving 32 + 40 + 40 = 112.
  const Bytes c1 = Bytes().guid(BankWriter::guid(0xA1)).f32(0.25f).f32(0.75f);
  const Bytes c2 = Bytes().guid(BankWriter::guid(0xB2)).f32(1).f32(2);
  const Bytes c3 = Bytes().guid(BankWriter::guid(0xC3)).f32(3).f32(4);
  // Hand-typed 112-byte program of three legacy conditions (flag 1): opcode 17
  // with the GUID, 0x5020 with the two floats; later conditions are joined by
  // 0x1002 before and 48 after. Floats: 0.25 = 3E800000, 0.75 = 3F400000,
  // 1 = 3F800000, 2 = 40000000, 3 = 40400000, 4 = 40800000.
  const std::vector<uint8_t> golden = {
      0x11, 0, 0, 0, 0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 17, GUID A1
      0x20, 0x50, 0, 0, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F,                    // 0x5020, 0.25, 0.75
      0x02, 0x10, 0, 0,                                                                    // 0x1002
      0x11, 0, 0, 0, 0xB2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 17, GUID B2
      0x20, 0x50, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,                    // 0x5020, 1, 2
      0x30, 0, 0, 0,                                                                       // 48
      0x02, 0x10, 0, 0,                                                                    // 0x1002
      0x11, 0, 0, 0, 0xC3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 17, GUID C3
      0x20, 0x50, 0, 0, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40,                    // 0x5020, 3, 4
      0x30, 0, 0, 0,                                                                       // 48
  };
  Bytes expected112;
  expected112.raw(golden.data(), golden.size());
  ASSERT_EQ(expected112.size(), 112u);
  // At 100 the body is an array of conditions. At 66 it is one bare condition, which yields the
  // first 32 bytes of the long program, or no program if its GUID is zero. At 130 the body already
  // holds a program, which is kept as it is.
  struct Case {
    const char* name;
    uint32_t version;
    Bytes body;
    std::vector<uint8_t> program;
  } cases[] = {
      {"version 100, three conditions", 100, BankWriter::recordArray({c1, c2, c3}, true), expected112.data},
      {"version 66, one condition", 66, c1, std::vector<uint8_t>(expected112.data.begin(), expected112.data.begin() + 32)},
      {"version 66, zero GUID", 66, Bytes().guid({}).f32(1).f32(2), {}},
      {"version 130, a program", 130, Bytes().u32(4).u32(3), {3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    BodyReader reader(c.body, c.version);
    ConditionProgram program;
    ASSERT_EQ(Serialization::readTransitionConditions(program, *reader), FMOD_OK) << c.name;
    EXPECT_EQ(program.bytes, c.program) << c.name;
  }
  ConditionProgram cleared;
  LegacyCondition condition;
  condition.guid.data1 = 0xA1;
  // The program starts empty, so no joining instruction is put in front and the float instruction
  // begins at byte 20, after opcode 17 and its GUID. Its low byte 0x20 comes first and the flag
  // shows in the next one, 0x52 instead of 0x50.
  ASSERT_EQ(Serialization::appendLegacyCondition(cleared, condition, false), FMOD_OK);
  EXPECT_EQ(cleared.bytes[20], 0x20);
  EXPECT_EQ(cleared.bytes[21], 0x52) << "flag clear gives 0x5220";
}

TEST(ConditionPrograms, TimelineEntryListRoundTrip) {
  // An entry is a value followed by a program with its own length. The first record is 8 bytes
  // with an empty program, the second 16 bytes, so the records carry separate lengths instead of a
  // shared one.
  const Bytes body = BankWriter::recordArray({Bytes().u32(7).u32(0), Bytes().u32(8).u32(8).u32(16).u32(5)}, false);
  BodyReader reader(body, 142);
  std::list<TimelineCondition> entries;
  ASSERT_EQ(Serialization::readTimelineConditions(entries, *reader), FMOD_OK);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.back().value, 8u);
  // The 8 bytes are opcode 16 and its operand 5; the length word is not part of the program.
  EXPECT_EQ(entries.back().program.bytes.size(), 8u);
  MemorySink sink;
  RiffWriter writer(sink);
  ASSERT_EQ(Serialization::writeTimelineConditions(writer, entries), FMOD_OK);
  EXPECT_EQ(sink.bytes(), body.data);
}

}  // namespace
