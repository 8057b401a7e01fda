#include "drivers/platform_driver.h"

#include <cstdlib>

#include "drivers/graphics_driver.h"
#include "engine/component.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "engine/numeric.h"
#include "engine/weak_entity_ref.h"
#include "platform/host/host.h"

namespace Vesk {

namespace {

// The start is pushed back by the single-precision 0.001 widened to double.
constexpr double kMinimumElapsed = static_cast<double>(0.001f);

uint32_t elapsedMilliseconds(double startTime, double now) {
  const uint64_t whole = truncateClamped<uint64_t>((now - startTime) * 1000.0);
  return static_cast<uint32_t>(whole);  // modulo 2^32
}

}  // namespace

int32_t DriverPlatform::initialise() {
  DriverPlatform* driver = create();
  driver->startTime = Platform::host().now();
  std::srand(42345);
  log(LOG_DEBUG, "Vesk::DriverPlatform::initialise() OK!\n");
  return 0;
}

double DriverPlatform::getWorkSeconds() const { return Platform::host().workNow(); }

uint32_t DriverPlatform::getMilliseconds() {
  Platform::Host& host = Platform::host();
  uint32_t ms = elapsedMilliseconds(startTime, host.now());
  if (ms == 0) {
    startTime = host.now() - kMinimumElapsed;
    ms = elapsedMilliseconds(startTime, host.now());
  }
  // Only a clock that runs backwards or reads NaN gets here with 0.
  return ms != 0 ? ms : 1;
}

void DriverPlatform::alertBox(const char* text) { Platform::host().showAlert(text != nullptr ? text : ""); }

const char* DriverPlatform::getLanguage() const {
  return Platform::host().preferredLanguage() == "ja" ? "Japanese" : "English";
}

bool DriverPlatform::isKeyboardShown() const { return Platform::host().isKeyboardShown(); }

int DriverPlatform::statusBarMask(float rotation, bool flipped) {
  if (rotation == 0.0f) return flipped ? 4 : 2;
  return flipped ? 8 : 16;
}

void DriverPlatform::setStatusBarOrientation(float rotation) {
  Platform::Host& host = Platform::host();
  if (host.isKeyboardShown()) return;
  host.setStatusBarOrientation(statusBarMask(rotation, screenFlipped));
}

void DriverPlatform::rotateView(float degrees) {
  Platform::Host& host = Platform::host();
  // The shell's duck: the focused text field's entity hears "onHideKeyboard"
  // before the view turns and, once the keyboard has gone (here at once),
  // "onGainFocus", so the field takes the keyboard back with its settings.
  WeakEntityRef ducked;
  if (host.isKeyboardShown()) {
    host.duckKeyboard();
    if (focusedTextField != nullptr) ducked = focusedTextField->getEntity();
    if (Entity* entity = ducked.get()) entity->emit("onHideKeyboard");
  }
  host.rotateView(degrees, degrees == 180.0f ? 3 : 4);
  if (DriverGraphics* graphics = DriverGraphics::getSingleton()) graphics->setViewRotation(degrees);
  if (host.isKeyboardShown()) return;
  if (Entity* entity = ducked.get()) entity->emit("onGainFocus");
}

}  // namespace Vesk
