// The host of this machine: the bundle and Documents folders given on the
// command line (Documents defaults to $XDG_DATA_HOME/orren-vale, else
// $HOME/.local/share/orren-vale), a steady clock, the system calendar in the
// local time zone, the language from the environment, alerts and view turns
// as log lines, and the root view controller, which takes the status-bar
// orientation requests. The keyboard is the view's text-field
// layer: shown while a field is the first responder. The lines are also
// recorded for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/view_controller.h"

namespace Vesk::Platform {

struct HostFolders {
  std::string bundle;     // --data
  std::string documents;  // --documents; empty for the default
};

// Makes the folders usable: fills in the default Documents folder, drops
// trailing slashes, checks that the bundle is a folder and creates Documents
// (with its parents) when missing. Returns an empty text on success, else what
// is wrong, naming the folder.
std::string prepareHostFolders(HostFolders& folders);

// The Documents folder used when none is given; empty when neither
// XDG_DATA_HOME nor HOME is set.
std::string defaultDocumentsFolder();

// The first of the game's languages, English "en" and Japanese "ja", in the
// user's list: the entries of LANGUAGE (separated by ':'), then the locale in
// effect (the first non-empty of LC_ALL, LC_MESSAGES and LANG). An entry's
// language is its text before the first '_', '.', '-' or '@' ("ja_JP.UTF-8"
// gives "ja"). Empty when the list holds neither.
std::string languageFromEnvironment();

class SystemHost : public Host {
 public:
  // The folders as prepareHostFolders left them. The language is read from
  // the environment here, once.
  explicit SystemHost(HostFolders folders);

  std::string bundleFolder() const override { return folders.bundle; }
  std::string documentsFolder() const override { return folders.documents; }
  double now() override;
  // Sleeps for the seconds asked (negative and NaN: not at all).
  void waitMoment(double seconds) override;
  std::time_t calendarNow() override;
  LocalDate localDate(std::time_t moment) const override;
  std::string preferredLanguage() const override { return language; }
  void showAlert(const std::string& message) override;
  // To the root view controller.
  void setStatusBarOrientation(int mask) override { controller.setStatusBarOrientation(mask); }
  void rotateView(float degrees, int statusBarOrientation) override;
  bool isMultitaskingSupported() const override { return true; }
  bool isKeyboardShown() const override;
  // Logged only: the platform driver ducks the keyboard through the focused
  // text field.
  void duckKeyboard() override;

  // The lines logged so far, without the log prefix, oldest first. Valid
  // until the host is destroyed.
  const std::vector<std::string>& notices() const { return noticeLog; }
  // Borrowed; lives as long as the host.
  ViewController& viewController() { return controller; }

 private:
  void notice(int level, std::string line);

  HostFolders folders;
  std::string language;
  std::vector<std::string> noticeLog;
  ViewController controller;
};

}  // namespace Vesk::Platform
