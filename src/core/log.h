// Levelled logger on standard output. Levels: 1 error, 2 warning, 3 debug;
// anything above 3 is dropped, 0 and below print with no prefix. The logger adds
// no line end: every message carries its own "\n".
#pragma once

namespace Vesk {

enum LogLevel { LOG_ERROR = 1, LOG_WARNING = 2, LOG_DEBUG = 3 };

void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Vesk
