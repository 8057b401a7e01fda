// The seam between the engine and the machine it runs on: folders, the clock
// and the calendar, the user's language, alerts, the view's orientation and the on-screen
// keyboard. app/main.cpp (or a test fixture) installs one implementation with
// setHost before the engine starts; engine and driver code only ever call
// host(). Implementations: SystemHost and HeadlessHost here, FakeHost in fake/.
#pragma once

#include <ctime>
#include <string>

namespace Vesk::Platform {

// A local calendar date and the whole hour of the day.
struct LocalDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
};

class Host {
 public:
  virtual ~Host() = default;

  // Read-only game data (the application bundle). No trailing slash.
  virtual std::string bundleFolder() const = 0;
  // Writable folder for the save file and screenshots. No trailing slash.
  virtual std::string documentsFolder() const = 0;

  // Seconds on a steady clock; only differences are meaningful.
  virtual double now() = 0;
  // Seconds on a steady clock that moves on while work runs, for time budgets
  // of work that may never end: now(), unless that clock stands still within
  // a frame.
  virtual double workNow() { return now(); }
  // Holds the caller for a moment of at most the given seconds, so that a
  // busy wait on now() does not spin; a virtual clock moves on by exactly
  // the seconds asked.
  virtual void waitMoment(double seconds) = 0;

  // The calendar clock in seconds since 1970-01-01 00:00 UTC, and the local
  // date and hour of such a moment.
  virtual std::time_t calendarNow() = 0;
  virtual LocalDate localDate(std::time_t moment) const = 0;

  // Which of the game's languages, "en" or "ja", the user prefers; empty when
  // the user's languages include neither.
  virtual std::string preferredLanguage() const = 0;

  // A modal message with one "OK" button; returns at once. A host without
  // dialogs logs it.
  virtual void showAlert(const std::string& message) = 0;

  // Orientation mask for the status bar (2, 4, 8 or 16).
  virtual void setStatusBarOrientation(int mask) = 0;
  // Turn the presented image by this many degrees about the view's centre and
  // set the status-bar orientation (3 landscape right, 4 landscape left).
  virtual void rotateView(float degrees, int statusBarOrientation) = 0;

  // Whether the system runs applications side by side, as every current
  // device does; a device that cannot leaves the frame loop to give its run
  // loop a pass now and then.
  virtual bool isMultitaskingSupported() const = 0;

  // Whether the on-screen keyboard is shown.
  virtual bool isKeyboardShown() const = 0;
  // The keyboard is about to be ducked for a turn of the view; the platform
  // driver then has the focused text field give it up and take it back.
  virtual void duckKeyboard() = 0;
};

// The installed host. Borrowed: the installer keeps it alive for as long as it
// stays installed. host() must not be called before a host is installed.
Host& host();
void setHost(Host* newHost);

// Installs a host for this object's lifetime and then puts back the one that
// was installed before (test fixtures, main()).
class ScopedHost {
 public:
  explicit ScopedHost(Host& installed);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous;
};

}  // namespace Vesk::Platform
