#include "platform/host/headless_host.h"

#include <cmath>

namespace Vesk::Platform {

// Dividing the frame count (rather than summing 1/60) keeps every frame's
// reading exact to the last bit, however long the run.
double HeadlessHost::now() { return static_cast<double>(frames) / 60.0 + waited; }

void HeadlessHost::waitMoment(double seconds) {
  if (seconds > 0.0) waited += seconds;
}

std::time_t HeadlessHost::calendarNow() { return kCalendarStart + static_cast<std::time_t>(std::floor(now())); }

LocalDate HeadlessHost::localDate(std::time_t moment) const { return utcDate(moment); }

LocalDate utcDate(std::time_t moment) {
  std::tm parts{};
  if (gmtime_r(&moment, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour};
}

}  // namespace Vesk::Platform
