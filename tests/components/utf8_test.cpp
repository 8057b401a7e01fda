#include "components/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<unsigned char> bytes;  // the text, without its terminating zero
  uint32_t code;                     // the first character
  unsigned length;                   // bytes it used
};

TEST(Utf8, DecodesOneCharacterByItsLeadByte) {
  const Case cases[] = {
      {"ascii", {0x41}, 0x41, 1},
      {"two bytes", {0xC3, 0xA9}, 0xE9, 2},
      {"three bytes", {0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
      {"lone continuation byte", {0xA9}, 0xA9, 1},
      {"overlong two-byte A", {0xC1, 0x81}, 0x41, 2},
      {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000, 5},
      {"six bytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 0x4000000, 6},
      {"largest six bytes", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 0x7FFFFFFF, 6},
      // The bytes after the lead give their low six bits, whatever they are.
      {"ascii inside a sequence", {0xE2, 0x41, 0x42}, 0x2042, 3},
      {"new lead inside a sequence", {0xC3, 0xC3, 0xA9}, 0xC3, 2},
      {"lead in the last place", {0xE2, 0x82, 0xFF}, 0x20BF, 3},
      // Cut short by the end: the missing bytes count as zero bits.
      {"truncated at the end", {0xE2, 0x82}, 0x2080, 2},
      {"lead byte at the end", {0xC3}, 0xC0, 1},
      {"six-byte lead at the end", {0xFD, 0xBF}, 0x7F000000, 2},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> text = c.bytes;
    text.push_back(0);
    // Bytes after the terminator would be read by a decoder that ignores it.
    text.insert(text.end(), {0xBF, 0xBF, 0xBF, 0xBF, 0xBF});
    unsigned length = 99;
    EXPECT_EQ(decodeUtf8Char(text.data(), &length), c.code) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    EXPECT_EQ(decodeUtf8Char(text.data(), nullptr), c.code) << c.name;
  }
}

TEST(Utf8, TextDecodesUpToItsTerminator) {
  EXPECT_EQ(utf8ToWide("a\xC3\xA9\xE2\x82\xAC"), (std::wstring{L'a', 0xE9, 0x20AC}));
  EXPECT_EQ(utf8ToWide("\xA9x"), (std::wstring{0xA9, L'x'}));
  // The byte that ends a three-byte sequence is taken whatever it is.
  EXPECT_EQ(utf8ToWide("\xE2\x82Zq"), (std::wstring{0x209A, L'q'}));
  // Cut short by the end of the text: the text ends there and nothing past
  // the terminator is read (the sanitizers catch a read past the allocation).
  const std::string cut = "ok\xF0\x9F";
  EXPECT_EQ(utf8ToWide(cut), (std::wstring{L'o', L'k', 0x1F000}));
  EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(utf8ToWide(""), L"");
}

TEST(Utf8, EncodingRoundTripsEveryLength) {
  const std::wstring text{L'A', 0xE9, 0x20AC, 0x1F600, 0x200000, 0x4000000, 0x7FFFFFFF};
  const std::string encoded = wideToUtf8(text);
  EXPECT_EQ(encoded.size(), 1u + 2 + 3 + 4 + 5 + 6 + 6);
  EXPECT_EQ(encoded.substr(0, 6), "A\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(utf8ToWide(encoded), text);
  EXPECT_EQ(wideToUtf8(std::wstring{L'a', -5, L'b'}), "ab");  // negative code points are left out
}

}  // namespace
