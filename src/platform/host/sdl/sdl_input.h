// The desktop's input: SDL2 events translated into the host's input sink.
//   - The left mouse button is one finger at the pointer. With Ctrl held when
//     it goes down, a second finger follows the pointer's mirror image through
//     the view's centre, for pinching and spreading. The right button is a
//     second finger at the pointer on its own.
//   - Touch-screen fingers are fingers of their own.
//   - The arrow keys turn the device so that the edge they point to is down
//     (Up turns it upside down), Home lays it flat on its back (the start);
//     the device stays as it was turned, and an accelerometer sample of that
//     attitude goes out every sixth frame (ten a second at 60 frames).
//     Ctrl+S shakes it.
//   - Typed text, Backspace (repeating while held) and Return go to the
//     focused text field.
//   - Losing the window's focus takes every touch away and resigns the
//     active state, gaining it becomes active again.
// Positions are the window's coordinates, which are the view's points.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/vector3.h"
#include "platform/host/input_sink.h"
#include "platform/host/touch_tracker.h"

namespace Vesk::Platform {

class SdlInput {
 public:
  // The view's size in points, for the mirror finger and the touch screen's
  // positions (which SDL gives across the window from 0 to 1).
  SdlInput(float viewWidth, float viewHeight);

  // Translates one event; false for an event that is not input (the window's
  // size changes are taken and answered false, so the caller sees them too).
  bool handleEvent(const SDL_Event& event, InputSink& sink);
  // Once a frame, after the frame's events: every sixth frame from the
  // first, the accelerometer sample.
  void endFrame(InputSink& sink);

  // The sample that the accelerometer reports now, in g.
  const Vector3& getAttitude() const { return attitude; }

 private:
  // Finger keys of the mouse; touch-screen fingers get keys after them.
  static constexpr uint64_t kLeftButton = 0;
  static constexpr uint64_t kMirror = 1;
  static constexpr uint64_t kRightButton = 2;

  struct ScreenFinger {
    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
    uint64_t key = 0;
  };

  void mouseButton(const SDL_MouseButtonEvent& button, bool pressed, InputSink& sink);
  void mouseMotion(const SDL_MouseMotionEvent& motion, InputSink& sink);
  void screenFinger(const SDL_TouchFingerEvent& touch, FingerChange::Kind kind, InputSink& sink);
  bool key(const SDL_KeyboardEvent& key, InputSink& sink);
  bool window(const SDL_WindowEvent& window, InputSink& sink);

  float viewWidth;
  float viewHeight;
  TouchTracker fingers;
  std::vector<ScreenFinger> screenFingers;
  uint64_t nextScreenKey = kRightButton + 1;
  Vector3 attitude{0.0f, 0.0f, -1.0f};
  uint64_t frame = 0;
};

}  // namespace Vesk::Platform
