/*
 * Logs what the code under test asks of its host: alerts, orientations, rotations and ducks also
 * add their names to one shared log, which keeps their order across kinds.
 */
#include "platform/host/fake/fake_host.h"

#include "platform/host/headless_host.h"

namespace Vesk::Platform {

void FakeHost::waitMoment(double bySeconds) {
  waitLog.push_back(bySeconds);
  // A wait of zero or less is logged but leaves the clock alone: from 10, waiting 0.5 gives 10.5,
  // waiting -1 stays at 10.
  if (bySeconds > 0.0) seconds += bySeconds;
}

LocalDate FakeHost::localDate(std::time_t moment) const { return utcDate(moment); }

void FakeHost::showAlert(const std::string& message) {
  alertLog.push_back(message);
  callLog.emplace_back("showAlert");
}

void FakeHost::setStatusBarOrientation(int mask) {
  orientationLog.push_back(mask);
  callLog.emplace_back("setStatusBarOrientation");
}

void FakeHost::rotateView(float degrees, int statusBarOrientation) {
  rotationLog.push_back({degrees, statusBarOrientation});
  callLog.emplace_back("rotateView");
}

void FakeHost::duckKeyboard() {
  ++ducks;
  callLog.emplace_back("duckKeyboard");
}

void FakeHost::clearRecords() {
  alertLog.clear();
  orientationLog.clear();
  rotationLog.clear();
  ducks = 0;
  waitLog.clear();
  callLog.clear();
}

}  // namespace Vesk::Platform
