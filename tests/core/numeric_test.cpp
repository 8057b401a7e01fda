/*
 * Feeds tables of edge values through the number conversions and the text readers and compares
 * every result with a fixed one. Depending on the function, a number out of range stops at the
 * integer's limit or wraps to its low bits; NaN gives 0 either way.
 */
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/atof_cases.h"

namespace {

// 3e9 tells the two limits apart: it stops at INT32_MAX when signed, but fits the unsigned range
// and comes out whole.
TEST(Numeric, TruncateClampedHandlesEveryFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float in; int32_t asInt; uint32_t asUnsigned; };
  const Case cases[] = {
      {12.9f, 12, 12u},   {-12.9f, -12, 0u},          {0.0f, 0, 0u},
      {NAN, 0, 0u},       {inf, INT32_MAX, UINT32_MAX}, {-inf, INT32_MIN, 0u},
      {3e9f, INT32_MAX, 3000000000u}, {5e9f, INT32_MAX, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::toInt32(c.in), c.asInt) << c.in;
    EXPECT_EQ(Vesk::toUInt32(c.in), c.asUnsigned) << c.in;
  }
}

// The fraction is dropped and the rest reduced modulo 2^32, so 2^32 + 1 gives 1. This holds past
// 64 bits too: 1e19 ends in the bits 0x89E80000, which is -1981284352 when signed.
TEST(Numeric, WrappedConversionsKeepLowBits) {
  struct Case { double in; int32_t wrapped; uint8_t byte; };
  const Case cases[] = {
      {256.0, 256, 0}, {-1.0, -1, 255}, {12.9, 12, 12}, {NAN, 0, 0},
      {4294967297.0, 1, 1}, {2147483648.0, INT32_MIN, 0}, {-4294967296.5, 0, 0},
      // Both sides of the 64-bit range.
      {9223372036854774784.0, -1024, 0}, {-9223372036854774784.0, 1024, 0},
      {9223372036854775808.0, 0, 0}, {-9223372036854775808.0, 0, 0}, {1e19, -1981284352, 0},
      {-1e19, 1981284352, 0}, {std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::toInt32Wrapped(c.in), c.wrapped) << c.in;
    EXPECT_EQ(Vesk::toByteWrapped(c.in), c.byte) << c.in;
  }
}

// strtod, atof and atoi as the C library reads them in the C locale.
TEST(AtofReaders, TheReadingsAreTheCLibrarys) {
  for (const atof_cases::Case& c : atof_cases::kCases) {
    const std::optional<double> read = Vesk::strtodNumber(c.text);
    EXPECT_EQ(read.has_value(), c.strtod.has_value()) << c.text;
    // A mismatch is already reported above; this guard keeps an empty optional from being
    // dereferenced.
    if (read && c.strtod) {
      EXPECT_TRUE(atof_cases::same(*read, *c.strtod)) << c.text << ": " << *read;
    }
    EXPECT_TRUE(atof_cases::same(Vesk::atofFloat(c.text), c.atof)) << c.text << ": " << Vesk::atofFloat(c.text);
    EXPECT_EQ(Vesk::atoiClamped(c.text), c.atoi) << c.text;
  }
  EXPECT_EQ(Vesk::strtodNumber(nullptr), std::nullopt);
  EXPECT_EQ(Vesk::atofFloat(nullptr), 0.0f);
  EXPECT_EQ(Vesk::atoiClamped(nullptr), 0);
}

}  // namespace
