/*
 * Translates SDL2 events into calls on an InputSink. Mouse buttons and touch-screen contacts both
 * become FingerChange entries and go through the shared fingers object, while the arrow keys only
 * set the attitude that endFrame later sends as an accelerometer sample. The view size, kept
 * current by window events, serves to mirror the mouse finger and to scale touch-screen positions.
 */
#include "platform/host/sdl/sdl_input.h"

#include <algorithm>
#include <iterator>

namespace Vesk::Platform {

namespace {

// Frames between two accelerometer samples.
constexpr uint64_t kSampleFrames = 6;

// Reports at least one tap, even for a click count of 0.
uint32_t tapsOf(const SDL_MouseButtonEvent& button) { return std::max<uint32_t>(1, button.clicks); }

}  // namespace

SdlInput::SdlInput(float width, float height) : viewWidth(width), viewHeight(height) {}

bool SdlInput::handleEvent(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, sink);
      return true;
    case SDL_MOUSEMOTION:
      mouseMotion(event.motion, sink);
      return true;
    case SDL_FINGERDOWN:
      screenFinger(event.tfinger, FingerChange::Kind::Down, sink);
      return true;
    case SDL_FINGERMOTION:
      screenFinger(event.tfinger, FingerChange::Kind::Move, sink);
      return true;
    case SDL_FINGERUP:
      screenFinger(event.tfinger, FingerChange::Kind::Up, sink);
      return true;
    case SDL_KEYDOWN:
      return key(event.key, sink);
    case SDL_TEXTINPUT:
      sink.textTyped(event.text.text);
      return true;
    case SDL_WINDOWEVENT:
      return window(event.window, sink);
    default:
      return false;
  }
}

void SdlInput::mouseButton(const SDL_MouseButtonEvent& button, bool pressed, InputSink& sink) {
  // Touch-screen fingers come in as fingers; SDL's mouse copies of them are
  // dropped.
  if (button.which == SDL_TOUCH_MOUSEID) return;
  const auto x = static_cast<float>(button.x);
  const auto y = static_cast<float>(button.y);
  const FingerChange::Kind kind = pressed ? FingerChange::Kind::Down : FingerChange::Kind::Up;
  if (button.button == SDL_BUTTON_LEFT) {
    // The second finger is the first one mirrored through the view's centre: in a 320 by 480 view,
    // a press at (100, 50) puts it at (220, 430).
    FingerChange changes[2] = {{kind, kLeftButton, x, y, tapsOf(button)},
                               {kind, kMirror, viewWidth - x, viewHeight - y, tapsOf(button)}};
    // Ctrl counts only at the press. A release includes the mirror finger regardless, so letting
    // go of Ctrl before the button does not leave it down.
    const bool withMirror = !pressed || (SDL_GetModState() & KMOD_CTRL) != 0;
    fingers.apply({changes, withMirror ? 2u : 1u}, sink);
  } else if (button.button == SDL_BUTTON_RIGHT) {
    const FingerChange change{kind, kRightButton, x, y, tapsOf(button)};
    fingers.apply({&change, 1}, sink);
  }
}

void SdlInput::mouseMotion(const SDL_MouseMotionEvent& motion, InputSink& sink) {
  if (motion.which == SDL_TOUCH_MOUSEID) return;
  const auto x = static_cast<float>(motion.x);
  const auto y = static_cast<float>(motion.y);
  // Fingers that are up ignore their move.
  const FingerChange changes[] = {{FingerChange::Kind::Move, kLeftButton, x, y},
                                  {FingerChange::Kind::Move, kMirror, viewWidth - x, viewHeight - y},
                                  {FingerChange::Kind::Move, kRightButton, x, y}};
  fingers.apply(changes, sink);
}

void SdlInput::screenFinger(const SDL_TouchFingerEvent& touch, FingerChange::Kind kind, InputSink& sink) {
  // SDL2 names a contact by touch device and finger together, so both must match. The entry ties
  // that pair to one key from down to up.
  auto known = std::find_if(screenFingers.begin(), screenFingers.end(), [&touch](const ScreenFinger& f) {
    return f.device == touch.touchId && f.finger == touch.fingerId;
  });
  if (known == screenFingers.end()) {
    // A move or lift without a known start is dropped, as for a contact still held after a loss of
    // focus cleared the list.
    if (kind != FingerChange::Kind::Down) return;
    screenFingers.push_back({touch.touchId, touch.fingerId, nextScreenKey++});
    known = std::prev(screenFingers.end());
  }
  // SDL2 gives touch positions as fractions of the window, so 0.5 in a view 320 wide is 160. The
  // change copies the key before the erase below, which ends the use of known.
  const FingerChange change{kind, known->key, touch.x * viewWidth, touch.y * viewHeight};
  if (kind == FingerChange::Kind::Up) screenFingers.erase(known);
  fingers.apply({&change, 1}, sink);
}

bool SdlInput::key(const SDL_KeyboardEvent& keyEvent, InputSink& sink) {
  // Held down, Backspace goes on deleting.
  if (keyEvent.keysym.sym == SDLK_BACKSPACE) {
    sink.backspacePressed();
    return true;
  }
  // Repeats of the other keys are refused, so holding Ctrl+S sends one burst.
  if (keyEvent.repeat != 0) return false;
  switch (keyEvent.keysym.sym) {
    case SDLK_UP:
      // The attitude holds after the key is released, until another of these keys replaces it.
      attitude = Vector3(0.0f, 1.0f, 0.0f);
      return true;
    case SDLK_DOWN:
      attitude = Vector3(0.0f, -1.0f, 0.0f);
      return true;
    case SDLK_LEFT:
      attitude = Vector3(-1.0f, 0.0f, 0.0f);
      return true;
    case SDLK_RIGHT:
      attitude = Vector3(1.0f, 0.0f, 0.0f);
      return true;
    case SDLK_HOME:
      attitude = Vector3(0.0f, 0.0f, -1.0f);
      return true;
    case SDLK_s:
      if ((keyEvent.keysym.mod & KMOD_CTRL) == 0) return false;
      sendShakeBurst(sink);
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      sink.returnPressed();
      return true;
    default:
      return false;
  }
}

bool SdlInput::window(const SDL_WindowEvent& windowEvent, InputSink& sink) {
  switch (windowEvent.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The touches are cancelled before the sink hears of the lost active state. With the list
      // cleared too, a contact must come down anew to count again.
      fingers.cancel(sink);
      screenFingers.clear();
      sink.resignActive();
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      sink.becomeActive();
      return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Only the size is noted; false leaves the event reported as not handled.
      viewWidth = static_cast<float>(windowEvent.data1);
      viewHeight = static_cast<float>(windowEvent.data2);
      return false;
    default:
      return false;
  }
}

void SdlInput::endFrame(InputSink& sink) {
  // Sends on every sixth call, with the attitude as it is then; one set and replaced between two
  // samples is not seen.
  if (frame % kSampleFrames == 0) sink.acceleration(attitude);
  ++frame;
}

}  // namespace Vesk::Platform
