#include "platform/host/fake/fake_host.h"

namespace Vesk::Platform {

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
  callLog.clear();
}

}  // namespace Vesk::Platform
