// The platform driver: the millisecond clock that drives frame timing, the
// start-up seed of rand, alerts, the device language, the status-bar
// orientation, the view rotation and the text field that owns the keyboard.
// Everything device-specific goes through the installed Platform::Host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/singleton.h"

namespace Vesk {

class Component;

class DriverPlatform : public Singleton<DriverPlatform> {
 public:
  // Tells the focused text field that the keyboard is ducked and gives back
  // what tells it the keyboard has returned. The text field sets it with
  // itself.
  using KeyboardDuck = std::function<void()> (*)(Component* textField);

  // Makes the driver (replacing an earlier one), starts the clock (installed
  // as the time manager's), seeds rand with 42345 and returns 0. Needs an
  // installed host.
  static int32_t initialise();
  // Removes its clock from the time manager.
  ~DriverPlatform();

  // Milliseconds since the clock started, modulo 2^32; never 0. Reading it less
  // than 1 ms after the start moves the start back so that it reads at least 1.
  uint32_t getMilliseconds();
  // Seconds on the host's clock for time budgets of work (a script's call);
  // only differences are meaningful.
  double getWorkSeconds() const;

  void update() {}
  void onGraphicsReady() {}

  // A modal alert with the text and an "OK" button; returns at once. Null is
  // taken as an empty text.
  void alertBox(const char* text);
  void messageBox(const std::string& /*title*/, const std::string& /*text*/) {}
  bool hasDynamicIsland() const { return true; }
  // "Japanese" when the user's preferred language is exactly "ja", else
  // "English". Static text.
  const char* getLanguage() const;

  bool isKeyboardShown() const;
  // Borrowed; null when no text field owns the keyboard. The text field sets
  // and clears it, with the way it hears of a duck.
  Component* getFocusedTextField() const { return focusedTextField; }
  void setFocusedTextField(Component* textField, KeyboardDuck duck = nullptr) {
    focusedTextField = textField;
    focusDuck = duck;
  }

  // The screen is turned upside down. The input driver's tilt detection sets
  // it (through the engine once the engine holds the flag); the status-bar
  // mask depends on it.
  bool isScreenFlipped() const { return screenFlipped; }
  void setScreenFlipped(bool flipped) { screenFlipped = flipped; }

  // Sends the status-bar mask for the camera rotation (degrees) unless the
  // keyboard is shown.
  void setStatusBarOrientation(float rotation);
  // 2 or 4 when the rotation is exactly 0 (-0.0 included), else 16 or 8; the
  // second of each when the screen is flipped.
  static int statusBarMask(float rotation, bool flipped);

  // Ducks the keyboard when it is shown (the host's notice, then the focused
  // text field's duck), turns the view by degrees (the host, with status-bar
  // orientation 3 when degrees is exactly 180, else 4, and the graphics
  // driver's shown picture) and, when the keyboard has gone, tells that field
  // the keyboard is back.
  void rotateView(float degrees);

 private:
  friend class Singleton<DriverPlatform>;
  DriverPlatform() = default;

  double startTime = 0.0;  // host clock seconds; only ever moves back
  Component* focusedTextField = nullptr;
  KeyboardDuck focusDuck = nullptr;
  bool screenFlipped = false;
};

}  // namespace Vesk
