/*
 * Scans by hand for the end of a plain decimal number, then has from_chars convert just that
 * stretch, which keeps the process locale out of it. leadingDecimalFloat narrows the result.
 */
#include "core/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Vesk {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> leadingDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  // The sign is taken off here because from_chars accepts no leading plus; the return puts it
  // back, so "-0" gives negative zero.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t start = at;
  std::size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return std::nullopt;
  // "0x1A" is hexadecimal, not 0.
  if (at == start + 1 && text[start] == '0' && at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
    return std::nullopt;
  }
  // An exponent counts only with at least one digit.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    // at moves only once a digit is found, so "2e+x" still reads as 2.
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (exponent < text.size() && isDigit(text[exponent])) {
      at = exponent;
      while (at < text.size() && isDigit(text[at])) ++at;
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + at) return std::nullopt;
  return negative ? -value : value;
}

std::optional<float> leadingDecimalFloat(std::string_view text) {
  const std::optional<double> value = leadingDecimal(text);
  if (!value) return std::nullopt;
  // Compared as doubles before the cast, since converting a double outside the float range is
  // undefined behaviour.
  if (std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) {
    const float infinity = std::numeric_limits<float>::infinity();
    return std::signbit(*value) ? -infinity : infinity;
  }
  return static_cast<float>(*value);
}

}  // namespace Vesk
