// The frame clock. Once a frame, update() reads the millisecond clock that
// the platform driver installs, takes the step since the previous update and
// the running time since the last re-base. A step over 500 ms is dropped: the
// clock re-bases and the step is 0. Millisecond arithmetic is unsigned 32-bit
// and wraps with the platform clock; seconds are milliseconds / 1000 as
// floats. Needs the platform driver, which must outlive it. Main thread only.
//
// Which clock a component reads:
// - Movement and easing by the frame take the step: data1 of the "onUpdate"
//   and "onLateUpdate" records, getFrameTimeInSeconds() elsewhere. It is
//   scaled (a time scale of 0 stops them) and 0 at a re-base.
// - Short intervals within play (a sampling interval) and phases that pause
//   with the game (a shake) read getTimeInSeconds(): the running time since
//   the last re-base times the time scale now in force. It restarts near 0 at
//   a re-base (a frame over 500 ms, reset(), a skip past 500 ms), so an
//   interval that spans one comes out wrong, and a change of scale rescales
//   the whole of it.
// - What must go on steadily whatever the scale and across re-bases (a
//   flicker, a wobble, an orbit) reads getRunningTimeInSeconds(): the time
//   since start-up, never scaled, never re-based.
// The absolute getters give the step and the running time unscaled.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/singleton.h"

namespace Vesk {

class TimeManager : public Singleton<TimeManager> {
 public:
  // The platform's milliseconds, never 0.
  using Clock = uint32_t (*)();
  // The platform driver installs its clock when it is made and removes it
  // (null) when it is destroyed.
  static void setClock(Clock platformClock) { clock = platformClock; }

  // Makes the manager (replacing an earlier one) and starts it at the
  // platform's current milliseconds. Returns 0, or 10 when the platform driver
  // has not been made.
  static int32_t initialise();
  // Detaches the scripts' handle on the manager.
  ~TimeManager();

  void update();
  // The next update re-bases.
  void reset() { rebasePending = true; }
  // Moves the running start back by seconds (negative or NaN gives 0, more
  // than 2^31 ms counts as 2^31 ms), so the next step grows by that much or
  // re-bases.
  void skipSeconds(float seconds);

  // Since start-up; never re-based, never scaled.
  float getRunningTimeInSeconds() const;

  float getTimeInSeconds() const { return absoluteTime * timeScale; }
  float getFrameTimeInSeconds() const { return absoluteFrameTime * timeScale; }
  float getAbsoluteTimeInSeconds() const { return absoluteTime; }
  float getAbsoluteFrameTimeInSeconds() const { return absoluteFrameTime; }
  // Scaled and truncated; a negative or NaN scale gives 0.
  uint32_t getTimeInMilliseconds() const;
  uint32_t getFrameTimeInMilliseconds() const;
  uint32_t getAbsoluteFrameTimeInMilliseconds() const { return absoluteFrameTimeMs; }

  float getTimeScale() const { return timeScale; }
  void setTimeScale(float scale) { timeScale = scale; }

 private:
  friend class Singleton<TimeManager>;
  // Listens for "onLuaLoaded" when an event manager exists; the event manager
  // must then outlive the time manager.
  TimeManager();

  // Registers the time script API into each new Lua state.
  void onLuaLoaded(void* data);

  static constexpr uint32_t kLongestStepMs = 500;
  static inline Clock clock = nullptr;

  float timeScale = 1.0f;
  float absoluteTime = 0.0f;       // s since the last re-base
  float absoluteFrameTime = 0.0f;  // s, this frame's step, unscaled
  uint32_t appStartMs = 0;
  uint32_t runningStartMs = 0;     // platform ms at the last re-base
  uint32_t absoluteTimeMs = 0;
  uint32_t absoluteFrameTimeMs = 0;
  bool rebasePending = false;
  TConnection<TimeManager> luaLoadedConnection;
};

}  // namespace Vesk
