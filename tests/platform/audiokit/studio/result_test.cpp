/*
 * Checks two helpers that need no running system: the text given for a result code, and the
 * parsing of GUID strings. Both are tried with good input and with input outside what they accept.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audiokit/result.h"
#include "platform/audiokit/studio/studio_system.h"

namespace {

TEST(ErrorString, GivesTheKitsTextForEachResult) {
  // The code is a plain int so that the table can also hold values outside the known results, such
  // as -1 and 1000, which share one fallback text.
  struct Case {
    int result;
    const char* text;
  } cases[] = {
      {13, "Error loading file."},
      {17, "End of current chunk reached while trying to read data."},
      {18, "File not found."},
      {19, "Unsupported file or audio format."},
      {28, "An error occurred that wasn't supposed to.  Contact support."},
      {38, "Not enough memory or resources."},
      {54, "A requested output, dsp unit type or codec was not available."},
      {69, "The version number of this file format is not supported."},
      {70, "The specified bank has already been loaded."},
      {82, "Unknown error."},
      {-1, "Unknown error."},
      {1000, "Unknown error."},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(FMOD_ErrorString(static_cast<FMOD_RESULT>(c.result)), c.text) << c.result;
  }
  // Codes missing from the table above must still give some text, never null.
  for (int result = 0; result <= 81; ++result) {
    EXPECT_NE(FMOD_ErrorString(static_cast<FMOD_RESULT>(result)), nullptr);
  }
}

TEST(ParseID, ReadsGuidStringsOfEitherCase) {
  FMOD_GUID id;
  ASSERT_EQ(FMOD::Studio::parseID("{be3c6546-af38-4cda-b4b5-961c0763c2bf}", &id), FMOD_OK);
  EXPECT_EQ(id.Data1, 0xbe3c6546u);
  EXPECT_EQ(id.Data2, 0xaf38u);
  EXPECT_EQ(id.Data3, 0x4cdau);
  // The last two groups are kept byte by byte in the order written, while the first three are read
  // as whole numbers.
  const uint8_t data4[8] = {0xb4, 0xb5, 0x96, 0x1c, 0x07, 0x63, 0xc2, 0xbf};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(id.Data4[i], data4[i]) << i;

  FMOD_GUID upper;
  ASSERT_EQ(FMOD::Studio::parseID("{BE3C6546-AF38-4CDA-B4B5-961C0763C2BF}", &upper), FMOD_OK);
  EXPECT_EQ(upper, id);
}

TEST(ParseID, RefusesMalformedStrings) {
  const char* bad[] = {
      "",
      "be3c6546-af38-4cda-b4b5-961c0763c2bf",     // no braces
      "{be3c6546-af38-4cda-b4b5-961c0763c2b}",    // one digit short
      "{be3c6546-af38-4cda-b4b5-961c0763c2bff}",  // one digit long
      "{be3c6546+af38-4cda-b4b5-961c0763c2bf}",   // wrong separator
      "{be3c6546-af38-4cda-b4b5-961c0763c2bg}",   // not a hex digit
  };
  for (const char* text : bad) {
    FMOD_GUID id;
    // A marker that shows whether a refused string wrote to the output: it must still be 7
    // afterwards.
    id.Data1 = 7;
    EXPECT_EQ(FMOD::Studio::parseID(text, &id), FMOD_ERR_INVALID_PARAM) << text;
    EXPECT_EQ(id.Data1, 7u) << text;
  }
  // Null pointers are answered with an error too, not followed.
  EXPECT_EQ(FMOD::Studio::parseID(nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
}

}  // namespace
