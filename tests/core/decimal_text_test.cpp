// The decimal reading behind event arguments, attributes and script data.
#include "core/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The number is read from the front after blanks, and reading stops where the text no longer fits:
// "2e" gives 2 because its exponent has no digits. A hexadecimal prefix refuses the text instead
// of giving 0, and 1e999, too large for a double, gives no value.
TEST(DecimalText, OnlyTheDecimalFormIsANumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1", 1.0},       {"0.25x", 0.25},  {"12abc", 12.0},    {" \t-3", -3.0},        {"+.5", 0.5},
      {"5.", 5.0},      {"1e3", 1000.0},  {"2e", 2.0},        {"7E-1z", 0.7},         {"", std::nullopt},
      {"-", std::nullopt}, {".", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"Nancy", std::nullopt},
      {"0x1A", std::nullopt}, {"0X1", std::nullopt}, {"1e999", std::nullopt}, {"word", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Vesk::leadingDecimal(c.text), c.value) << c.text;
}

TEST(DecimalText, FloatsBeyondTheirRangeAreInfinite) {
  // 1e300 fits a double but not a float, so it becomes infinity instead of no value.
  EXPECT_EQ(Vesk::leadingDecimalFloat("1e300"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Vesk::leadingDecimalFloat("-1e300"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Vesk::leadingDecimalFloat("0.5"), 0.5f);
  EXPECT_EQ(Vesk::leadingDecimalFloat("x"), std::nullopt);
}

}  // namespace
