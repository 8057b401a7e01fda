// The system host with a virtual clock for deterministic runs: time stands
// still until the frame loop calls advanceFrame(), which moves it on by exactly
// 1000/60 ms, or until someone waits a moment, which moves it on by the time
// waited. The calendar is virtual too: it starts at kCalendarStart and reads
// dates in UTC, so a run gives the same output on any day and in any time
// zone. Everything else (the clock of time budgets too) is the system host's.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/host/system_host.h"

namespace Vesk::Platform {

class HeadlessHost final : public SystemHost {
 public:
  // 2000-01-01 00:00 UTC.
  static constexpr std::time_t kCalendarStart = 946684800;

  explicit HeadlessHost(HostFolders hostFolders) : SystemHost(std::move(hostFolders)) {}

  // Frames advanced so far divided by 60, plus the seconds waited: 0 at the
  // start.
  double now() override;
  // The machine's steady clock: the virtual one stands still within a frame.
  double workNow() override { return SystemHost::now(); }
  // Returns at once, the clock moved on by the seconds (negative and NaN:
  // not at all).
  void waitMoment(double seconds) override;
  // kCalendarStart plus the whole seconds of now().
  std::time_t calendarNow() override;
  LocalDate localDate(std::time_t moment) const override;
  // Called once per frame tick, before the tick.
  void advanceFrame() { ++frames; }

 private:
  uint64_t frames = 0;
  double waited = 0.0;
};

// The date and hour of a moment in UTC.
LocalDate utcDate(std::time_t moment);

}  // namespace Vesk::Platform
