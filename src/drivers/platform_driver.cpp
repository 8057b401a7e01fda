#include "drivers/platform_driver.h"

#include <cstdlib>

#include "core/log.h"
#include "core/numeric.h"
#include "drivers/graphics_driver.h"
#include "platform/host/host.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"

namespace Vesk {

namespace {

// The start is pushed back by the single-precision 0.001 widened to double.
constexpr double kMinimumElapsed = static_cast<double>(0.001f);

uint32_t elapsedMilliseconds(double startTime, double now) {
  const uint64_t whole = truncateClamped<uint64_t>((now - startTime) * 1000.0);
  return static_cast<uint32_t>(whole);  // modulo 2^32
}

uint32_t driverMilliseconds() { return DriverPlatform::getSingleton()->getMilliseconds(); }
double driverWorkSeconds() { return DriverPlatform::getSingleton()->getWorkSeconds(); }

}  // namespace

int32_t DriverPlatform::initialise() {
  DriverPlatform* driver = create();
  driver->startTime = Platform::host().now();
  TimeManager::setClock(driverMilliseconds);
  LuaManager::setWorkClock(driverWorkSeconds);
  std::srand(42345);
  log(LOG_DEBUG, "Vesk::DriverPlatform::initialise() OK!\n");
  return 0;
}

DriverPlatform::~DriverPlatform() {
  TimeManager::setClock(nullptr);
  LuaManager::setWorkClock(nullptr);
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
  // The shell's duck: the focused text field hears of it before the view
  // turns and, once the keyboard has gone (here at once), that it is back, so
  // the field takes the keyboard back with its settings.
  std::function<void()> keyboardBack;
  if (host.isKeyboardShown()) {
    host.duckKeyboard();
    if (focusedTextField != nullptr && focusDuck != nullptr) keyboardBack = focusDuck(focusedTextField);
  }
  host.rotateView(degrees, degrees == 180.0f ? 3 : 4);
  if (DriverGraphics* graphics = DriverGraphics::getSingleton()) graphics->setViewRotation(degrees);
  if (host.isKeyboardShown()) return;
  if (keyboardBack) keyboardBack();
}

}  // namespace Vesk
