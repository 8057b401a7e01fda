// Number conversions with defined results for every input: NaN gives 0, values
// out of range clamp to the target's limits, fractions truncate toward zero.
// Use these instead of raw casts wherever a float may come from a file, a
// script or arithmetic that can overflow. Also the C library's readings of a
// number from text, for the readers whose formats are defined by them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace Vesk {

// Truncates toward zero and clamps into Int's range; NaN gives 0.
template <typename Int, typename Float>
constexpr Int truncateClamped(Float value) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  if (std::isnan(value)) return 0;
  // Wide enough to hold both limits and the value exactly.
  using Wide = std::conditional_t<(std::numeric_limits<Int>::digits <= 53 && sizeof(Float) <= sizeof(double)), double,
                                  long double>;
  constexpr Wide low = static_cast<Wide>(std::numeric_limits<Int>::min());
  constexpr Wide high = static_cast<Wide>(std::numeric_limits<Int>::max());
  const Wide v = static_cast<Wide>(value);
  if (v <= low) return std::numeric_limits<Int>::min();
  if (v >= high) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

inline int32_t toInt32(float value) { return truncateClamped<int32_t>(value); }
inline uint32_t toUInt32(float value) { return truncateClamped<uint32_t>(value); }
inline uint32_t toUInt32(double value) { return truncateClamped<uint32_t>(value); }

// Truncates toward zero to a 32-bit integer with wrap-around (as a 64-bit value
// taken modulo 2^32), for values that are bit patterns rather than quantities.
// NaN and infinities give 0.
inline int32_t toInt32Wrapped(double value) {
  // Within the 64-bit range, the conversion truncates and the cast wraps.
  if (value > -9223372036854775808.0 && value < 9223372036854775808.0) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
  }
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(value);
  const double m = std::fmod(t, 4294967296.0);
  const int64_t whole = static_cast<int64_t>(m);
  return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

// The low 8 bits of the value truncated to a 32-bit integer (256 gives 0,
// -1 gives 255, 12.9 gives 12); NaN gives 0.
inline uint8_t toByteWrapped(double value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(toInt32Wrapped(value)) & 0xFFu);
}

// The float nearest to the value, as a conversion in C rounds it: beyond the
// float range an infinity of its sign, NaN stays NaN.
float nearestFloat(double value);

// What strtod, atof and atoi read in the C locale, whatever the process locale
// is: the number the text begins with after blanks and an optional sign
// (strtod: decimal or hexadecimal with an exponent, "inf", "infinity", "nan";
// "0x10" is 16, "1e-400" is 0, "1e400" is infinity); trailing text ignored.
// strtod: none when the text (or a null one) begins with no number.
std::optional<double> strtodNumber(const char* text);
// atof: that number, 0 when there is none, as the nearest float.
float atofFloat(const char* text);
// atoi: the decimal integer, 0 when there is none; beyond the 32-bit range
// clamped (atoi's result there is undefined).
int32_t atoiClamped(const char* text);

// The value limited to [low, high]; NaN gives low.
inline float clampFloat(float value, float low, float high) {
  if (!(value > low)) return low;
  return value < high ? value : high;
}

}  // namespace Vesk
