// A host for tests: folders, clocks, language and keyboard state are whatever
// the test last set (the calendar reads dates in UTC); each moment waited
// moves the clock on and is recorded; every alert, status-bar orientation, view rotation and
// keyboard duck is recorded in call order. Install it with ScopedHost.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

namespace Vesk::Platform {

class FakeHost final : public Host {
 public:
  struct Rotation {
    float degrees = 0.0f;
    int statusBarOrientation = 0;
  };

  std::string bundleFolder() const override { return bundle; }
  std::string documentsFolder() const override { return documents; }
  double now() override { return seconds; }
  void waitMoment(double bySeconds) override;
  std::time_t calendarNow() override { return calendar; }
  LocalDate localDate(std::time_t moment) const override;
  std::string preferredLanguage() const override { return language; }
  void showAlert(const std::string& message) override;
  void setStatusBarOrientation(int mask) override;
  void rotateView(float degrees, int statusBarOrientation) override;
  bool isMultitaskingSupported() const override { return multitasking; }
  bool isKeyboardShown() const override { return keyboardShown; }
  void duckKeyboard() override;

  void setBundleFolder(std::string folder) { bundle = std::move(folder); }
  void setDocumentsFolder(std::string folder) { documents = std::move(folder); }
  void setNow(double newSeconds) { seconds = newSeconds; }
  void advance(double bySeconds) { seconds += bySeconds; }
  void setCalendarNow(std::time_t moment) { calendar = moment; }
  void setPreferredLanguage(std::string newLanguage) { language = std::move(newLanguage); }
  void setKeyboardShown(bool shown) { keyboardShown = shown; }
  void setMultitaskingSupported(bool supported) { multitasking = supported; }

  // Records, oldest first. References stay valid until clearRecords() or the
  // fake's destruction.
  const std::vector<std::string>& alerts() const { return alertLog; }
  const std::vector<int>& statusBarOrientations() const { return orientationLog; }
  const std::vector<Rotation>& rotations() const { return rotationLog; }
  int duckKeyboardCount() const { return ducks; }
  // The seconds of each waitMoment call, oldest first.
  const std::vector<double>& waits() const { return waitLog; }
  // Names of the recorded calls in order ("showAlert", "setStatusBarOrientation",
  // "rotateView", "duckKeyboard"), for tests of call order.
  const std::vector<std::string>& calls() const { return callLog; }
  void clearRecords();

 private:
  std::string bundle;
  std::string documents;
  double seconds = 0.0;
  std::time_t calendar = 0;
  std::string language;
  bool keyboardShown = false;
  bool multitasking = true;

  std::vector<std::string> alertLog;
  std::vector<int> orientationLog;
  std::vector<Rotation> rotationLog;
  int ducks = 0;
  std::vector<double> waitLog;
  std::vector<std::string> callLog;
};

}  // namespace Vesk::Platform
