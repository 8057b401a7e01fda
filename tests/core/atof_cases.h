// The texts of the readers whose formats are defined by atof, atoi or strtod,
// with what those C functions give for each in the C locale, whatever the
// process locale is. Each suite runs the table over its own readers: the
// readings themselves (core), the XML value readers that every component
// setting and a sprite's "Frame" go through (world), the save file's float
// entries (services), and the numbers that GenericData (components) and a
// cutscene "Event" (cutscene) hand to the scripts.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace atof_cases {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();

struct Case {
  const char* text;
  std::optional<double> strtod;  // none: the text begins with no number
  float atof;                    // atof's value stored in a float
  int32_t atoi;
  const char* lua;  // the number as a script gets it; with no number, the quoted text
};

// Expected values as the C library gives them (glibc, C locale); floats are
// the nearest to the double, as a conversion in C rounds.
const Case kCases[] = {
    {"2.5abc", 2.5, 2.5f, 2, "2.5"},
    {"abc", std::nullopt, 0.0f, 0, "\"abc\""},
    {" 7", 7.0, 7.0f, 7, "7"},
    {"1e3", 1000.0, 1000.0f, 1, "1000"},
    {"0x10", 16.0, 16.0f, 0, "16"},
    {"0x1p-2", 0.25, 0.25f, 0, "0.25"},
    {"1e-400", 0.0, 0.0f, 1, "0"},
    {"-1e-400", -0.0, -0.0f, -1, "-0"},
    {"1e400", kInf, static_cast<float>(kInf), 1, "1/0"},
    {"INF", kInf, static_cast<float>(kInf), 0, "1/0"},
    {"nan", kNan, static_cast<float>(kNan), 0, "0/0"},
    // Just above the largest float it still rounds to it; halfway to 2^128
    // it is an infinity.
    {"3.4028235e38", 3.4028235e38, kFloatMax, 3, "3.40282e+38"},
    {"-3.4028236e38", -3.4028236e38, -static_cast<float>(kInf), -3, "-3.40282e+38"},
    // atoi is undefined beyond the 32-bit range: clamped.
    {"-99999999999", -99999999999.0, -99999999999.0f, INT32_MIN, "-1e+11"},
};

// Equal, -0 told from 0, and NaN equal to NaN.
inline bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
inline bool same(float a, float b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace atof_cases
