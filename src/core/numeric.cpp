#include "core/numeric.h"

#include <locale.h>
#include <stdlib.h>

namespace Vesk {

namespace {

// The C locale as an object, so that a reading never depends on the process
// locale. glibc hands out its built-in one for "C" without allocating.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

float nearestFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128: from here on the nearest is
  // an infinity (ties go to the even side, which is 2^128).
  constexpr double kOverflow = 0x1.ffffffp127;
  const double magnitude = std::fabs(value);
  if (magnitude >= kOverflow) return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::infinity();
  if (magnitude > kMax) return static_cast<float>(std::copysign(kMax, value));
  return static_cast<float>(value);
}

std::optional<double> strtodNumber(const char* text) {
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const double value = strtod_l(text, &end, cLocale());
  if (end == text) return std::nullopt;
  return value;
}

float atofFloat(const char* text) { return nearestFloat(strtodNumber(text).value_or(0.0)); }

int32_t atoiClamped(const char* text) {
  if (text == nullptr) return 0;
  const long long value = strtoll_l(text, nullptr, 10, cLocale());
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace Vesk
