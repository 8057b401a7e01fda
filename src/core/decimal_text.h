// Reading a number at the start of a text, accepting only the decimal form:
// optional blanks, an optional sign, digits with an optional fraction, and an
// optional exponent. "inf", "nan", "Nancy" and hexadecimal "0x1A" are no
// numbers here (strtod would take them); the reading does not depend on the
// process locale.
#pragma once

#include <optional>
#include <string_view>

namespace Vesk {

// The value of the decimal number that the text begins with ("12abc" gives
// 12, " -0.5x" gives -0.5); none when it begins with none, or when the number
// is beyond the range of a double.
std::optional<double> leadingDecimal(std::string_view text);
// The same as a float; beyond the float range it is an infinity of its sign.
std::optional<float> leadingDecimalFloat(std::string_view text);

}  // namespace Vesk
