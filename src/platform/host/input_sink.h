// Where the hosts' input sources deliver: touch events shaped like the
// device's (every touch on the screen, each with its phase), accelerometer
// samples, typed text, Backspace, the return key, the application's active state, audio
// interruptions and memory warnings. The
// desktop's SDL2 translation and the headless input-file player both hand
// their input to one InputSink; the application shell implements it over the
// drivers, tests record. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/vector3.h"

namespace Vesk::Platform {

// Names one touch from the moment it comes down until it ends; never 0. A
// touch that comes down later gets a new identity.
using TouchIdentity = uint64_t;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  TouchIdentity identity = 0;
  TouchPhase phase = TouchPhase::Stationary;
  // View points, origin at the top-left.
  float x = 0.0f;
  float y = 0.0f;
  uint32_t tapCount = 1;
};

class InputSink {
 public:
  virtual ~InputSink() = default;

  // One touch event: every touch that is on the screen, the unchanged ones
  // included (as stationary). The span is valid during the call only.
  virtual void touchesChanged(std::span<const Touch> touches) = 0;
  // Every touch was taken away at once; no touch ends normally.
  virtual void touchesCancelled() = 0;
  // One accelerometer sample in g (the device's axes: x to the right, y to
  // the top edge, z out of the screen).
  virtual void acceleration(const Vector3& sample) = 0;
  // Text typed for the focused text field, UTF-8.
  virtual void textTyped(const std::string& text) = 0;
  // Backspace, for the focused text field; a sink without text fields
  // ignores it.
  virtual void backspacePressed() {}
  virtual void returnPressed() = 0;
  // The application loses and regains the active state.
  virtual void resignActive() = 0;
  virtual void becomeActive() = 0;
  // The sound output is taken away (began) and given back; a sink without
  // sound ignores it.
  virtual void audioInterruption(bool /*began*/) {}
  // The system is short of memory; a sink may ignore it.
  virtual void memoryWarning() {}
  // The view was uncovered or laid out again and wants a frame drawn; a sink
  // without a view ignores it.
  virtual void viewExposed() {}
};

// The samples of one shake: one sample well above the shake threshold, then
// six quiet ones, so that the shake starts and ends within the burst. All lie
// along z (the device flat on its back), so the tilt does not move.
inline constexpr Vector3 kShakeBurst[] = {
    {0.0f, 0.0f, -2.5f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f},
    {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f},
};

inline void sendShakeBurst(InputSink& sink) {
  for (const Vector3& sample : kShakeBurst) sink.acceleration(sample);
}

}  // namespace Vesk::Platform
