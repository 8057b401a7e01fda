/*
 * Filters a message by level before touching its arguments, then writes the prefix and the
 * formatted text to standard output as two separate calls.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>

namespace Vesk {

namespace {
constexpr int kThreshold = 3;

const char* prefixFor(int level) {
  switch (level) {
    case LOG_ERROR: return "Error: ";
    case LOG_WARNING: return "Warning: ";
    case LOG_DEBUG: return "Debug: ";
    default: return "";
  }
}
}  // namespace

void log(int level, const char* format, ...) {
  if (level > kThreshold) return;
  std::fputs(prefixFor(level), stdout);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

}  // namespace Vesk
