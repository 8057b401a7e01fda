// The seam between the engine and the machine it runs on: folders, the clock,
// the user's language, alerts and the view's orientation. app/main.cpp (or a
// test fixture) installs one implementation with setHost before the engine
// starts; engine and driver code only ever call host().
#pragma once

#include <string>

namespace Vesk::Platform {

class Host {
 public:
  virtual ~Host() = default;

  // Read-only game data (the application bundle). No trailing slash.
  virtual std::string bundleFolder() const = 0;
  // Writable folder for the save file and screenshots. No trailing slash.
  virtual std::string documentsFolder() const = 0;

  // Seconds on a steady clock; only differences are meaningful.
  virtual double now() = 0;

  // The user's preferred language tag ("ja", "en-GB", ...); empty when unknown.
  virtual std::string preferredLanguage() const = 0;

  // A modal message for the user; a host without dialogs logs it.
  virtual void showAlert(const std::string& message) = 0;

  // Orientation mask for the status bar (2, 4, 8 or 16).
  virtual void setStatusBarOrientation(int mask) = 0;
  // Turn the presented image by this many degrees; status-bar orientation 3 or 4.
  virtual void rotateView(float degrees, int statusBarOrientation) = 0;
  virtual bool isKeyboardShown() const = 0;
  virtual void duckKeyboard() = 0;
};

// The installed host. Borrowed: the installer keeps it alive for as long as it
// stays installed. host() must not be called before a host is installed.
Host& host();
void setHost(Host* newHost);

}  // namespace Vesk::Platform
