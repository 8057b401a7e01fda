/*
 * Checks how Stream reads little-endian integers, skips forward and reads fixed-width text from a
 * block of bytes in memory. Each test builds a StreamOver, reads from it and compares the values
 * and the final position. Where the end of the data matters, standard output is captured around
 * the reads, because the warnings are printed there.
 */
#include "services/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "services/file_system.h"

namespace {

using Vesk::Stream;

// Must match the printed warning byte for byte, newline included, since both the count and the
// total output length are derived from it.
const std::string kPastEnd = "Warning: Tried to read past the end of file\n";

int warningsIn(const std::string& output) {
  int count = 0;
  for (std::size_t at = output.find(kPastEnd); at != std::string::npos; at = output.find(kPastEnd, at + 1))
    ++count;
  return count;
}

// Bytes laid out exactly (no spare byte after them), so a read beyond them
// would be caught by the address sanitiser.
class StreamOver {
 public:
  explicit StreamOver(std::vector<uint8_t> content)
      : bytes(std::move(content)),
        stream(Vesk::t_FileEntry{bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size())}) {}
  // Must stay declared before stream: members are initialised in declaration order, and the
  // stream's entry takes its pointer and size from this vector.
  std::vector<uint8_t> bytes;
  Stream stream;
};

TEST(ByteStream, ReadsLittleEndianIntegers) {
  StreamOver s({0x34, 0x12, 0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x07});
  EXPECT_EQ(s.stream.readUInt16(), 0x1234);
  EXPECT_EQ(s.stream.readUInt32(), 0x11223344u);
  EXPECT_EQ(s.stream.readInt32(), -1);
  // The expected value is 240, not -16, so the byte has to come back without sign extension.
  EXPECT_EQ(s.stream.readInt8(), 0xF0);
  EXPECT_EQ(s.stream.readUInt8(), 0x07);
  EXPECT_EQ(s.stream.getPosition(), 12u);
}

TEST(ByteStream, ReadsPastTheEndGiveZeroAndOneWarningPerMissingByte) {
  struct Case { std::vector<uint8_t> bytes; int width; uint32_t expected; int warnings; };
  // Missing bytes count as zero high bytes: 11 22 33 read as 32 bits gives 0x00332211 with one
  // warning, and a lone 11 gives 0x11 with three.
  const Case cases[] = {
      {{0x11, 0x22, 0x33}, 32, 0x00332211u, 1},
      {{0x11}, 32, 0x11u, 3},
      {{}, 32, 0u, 4},
      {{0x34}, 16, 0x34u, 1},
      {{}, 8, 0u, 1},
  };
  for (const Case& c : cases) {
    StreamOver s(c.bytes);
    testing::internal::CaptureStdout();
    const uint32_t value = c.width == 32 ? s.stream.readUInt32()
                           : c.width == 16 ? s.stream.readUInt16()
                                           : s.stream.readUInt8();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(value, c.expected) << c.bytes.size() << " bytes, width " << c.width;
    EXPECT_EQ(warningsIn(output), c.warnings) << c.bytes.size() << " bytes, width " << c.width;
    // Equal lengths show that nothing but the warnings was printed.
    EXPECT_EQ(output.size(), kPastEnd.size() * c.warnings);
    // The position moves by the full width even when bytes are missing.
    EXPECT_EQ(s.stream.getPosition(), static_cast<uint32_t>(c.width / 8));
  }
}

TEST(ByteStream, EveryReadAtTheEndWarnsAgain) {
  StreamOver s({0x05});
  EXPECT_EQ(s.stream.readUInt8(), 5);
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.stream.readUInt8(), 0);
  EXPECT_EQ(s.stream.readUInt8(), 0);
  EXPECT_EQ(warningsIn(testing::internal::GetCapturedStdout()), 2);
  EXPECT_EQ(s.stream.getPosition(), 3u);
}

TEST(ByteStream, SkipsAreUncheckedButNeverWrapBackIntoTheData) {
  StreamOver s({1, 2, 3, 4});
  s.stream.skip(2);
  EXPECT_EQ(s.stream.readUInt8(), 3);
  // The position is 3 here, so plain 32-bit addition would wrap to 2, back inside the data; it has
  // to stop at the maximum instead.
  s.stream.skip(std::numeric_limits<uint32_t>::max());
  s.stream.skip(10);
  EXPECT_EQ(s.stream.getPosition(), std::numeric_limits<uint32_t>::max());
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.stream.readUInt8(), 0);
  EXPECT_EQ(warningsIn(testing::internal::GetCapturedStdout()), 1);
}

// Pads the text with zero bytes up to width; a text longer than width would be cut.
std::vector<uint8_t> field(const std::string& text, std::size_t width) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.resize(width, 0);
  return bytes;
}

TEST(ByteStream, ReadsTextsInFixedWidthFields) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int fieldLength;
    bool unpadded;
    const char* expected;
    uint32_t position;
  };
  std::vector<uint8_t> twoFields = field("abc", 32);
  const std::vector<uint8_t> second = field("de", 8);
  twoFields.insert(twoFields.end(), second.begin(), second.end());
  // With "abc" in 32 bytes, a padded read moves on 32, while an unpadded one stops just after the
  // terminator, at 4. Without a terminator, reading ends at the field length or at the end of the
  // data, whichever comes first.
  const Case cases[] = {
      {"padded field", field("abc", 32), 32, false, "abc", 32},
      {"unpadded field", field("abc", 32), 32, true, "abc", 4},
      {"empty text", field("", 4), 4, false, "", 4},
      {"text longer than its field", field("abcdef", 8), 3, false, "abcdef", 3},
      {"no terminator before the end", {'x', 'y', 'z'}, 8, false, "xyz", 3},
      {"no data", {}, 8, false, "", 0},
  };
  for (const Case& c : cases) {
    StreamOver s(c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.stream.readString(c.fieldLength, c.unpadded), c.expected) << c.name;
    // Unlike the integer reads, a text cut short by the end of the data prints no warning.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(s.stream.getPosition(), c.position) << c.name;
  }

  // The second text is found only if the first read skips all its padding, to byte 32.
  StreamOver s(twoFields);
  EXPECT_EQ(s.stream.readString(32, false), "abc");
  EXPECT_EQ(s.stream.readString(8, false), "de");
  EXPECT_EQ(s.stream.getPosition(), 40u);
}

}  // namespace
