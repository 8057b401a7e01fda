/*
 * Keeps the frame's time as a start point, runningStartMs, and the milliseconds elapsed since
 * then; update() derives the step from both and hands it, unscaled, to the Lua function
 * "timer_update". A clock must be installed before initialise().
 */
#include "services/time_manager.h"

#include "core/numeric.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace Vesk {

namespace {

float toSeconds(uint32_t milliseconds) { return static_cast<float>(milliseconds) / 1000.0f; }

}  // namespace

TimeManager::TimeManager() {
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &TimeManager::onLuaLoaded);
  }
}

TimeManager::~TimeManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void TimeManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("time_manager");
}

int32_t TimeManager::initialise() {
  if (clock == nullptr) return 10;
  TimeManager* manager = create();
  manager->appStartMs = clock();
  // absoluteTimeMs is still 0 here, so the first update measures its step from this moment.
  manager->runningStartMs = manager->appStartMs;
  return 0;
}

void TimeManager::update() {
  const uint32_t now = clock();
  // A clock that went backwards wraps to a huge step and re-bases too.
  uint32_t delta = now - runningStartMs - absoluteTimeMs;
  absoluteFrameTimeMs = delta;
  if (rebasePending || delta > kLongestStepMs) {
    // Starting one millisecond back makes the running time 1 after a re-base, not 0. With start
    // 1000, elapsed 7000 and now 9000, the step of 1000 is too long: start becomes 8999, elapsed 1
    // and the step 0.
    runningStartMs = now - 1;
    rebasePending = false;
    delta = 0;
    absoluteFrameTimeMs = 0;
  }
  absoluteTimeMs = now - runningStartMs;
  absoluteTime = toSeconds(absoluteTimeMs);
  absoluteFrameTime = toSeconds(delta);
  if (LuaManager* lua = LuaManager::getSingleton()) {
    lua->callFunction("timer_update", "f", static_cast<double>(absoluteFrameTime));
  }
}

void TimeManager::skipSeconds(float seconds) {
  // Bounded below 2^32 - 500 ms, so a huge skip cannot wrap round into an
  // ordinary step: anything past the bound re-bases like any long skip.
  constexpr uint32_t kLongestSkipMs = 0x80000000u;
  const uint32_t skipMs = toUInt32(seconds * 1000.0f);
  // An earlier start enlarges the next difference: skipping 0.2 s on a 16 ms frame gives a step of
  // 216.
  runningStartMs -= skipMs < kLongestSkipMs ? skipMs : kLongestSkipMs;
}

float TimeManager::getRunningTimeInSeconds() const { return toSeconds(clock() - appStartMs); }

uint32_t TimeManager::getTimeInMilliseconds() const {
  // A scale of 0.5 over 33 ms gives 16.
  return toUInt32(timeScale * static_cast<float>(absoluteTimeMs));
}

uint32_t TimeManager::getFrameTimeInMilliseconds() const {
  return toUInt32(timeScale * static_cast<float>(absoluteFrameTimeMs));
}

}  // namespace Vesk
