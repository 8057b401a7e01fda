// The desktop's SDL2 input translation: events made by hand, no window.
#include "platform/host/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input_recorder.h"

namespace {

using Vesk::Platform::SdlInput;
using Lines = std::vector<std::string>;

// The which parameter is the button number. The event's own button.which, the mouse it came from,
// stays 0 from the zeroed event, so these presses do not look like copies made from a touch.
SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
  SDL_Event event{};
  event.type = type;
  event.button.button = which;
  event.button.x = x;
  event.button.y = y;
  event.button.clicks = clicks;
  return event;
}

SDL_Event motion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// SDL gives touch positions as fractions of the window, not points: 0.5, 0.25 in a 320 by 480
// window is the point 160, 120.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = id;
  event.tfinger.x = x;
  event.tfinger.y = y;
  return event;
}

SDL_Event key(SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = code;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat;
  return event;
}

SDL_Event window(Uint8 what, int data1 = 0, int data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

class SdlInputTest : public testing::Test {
 protected:
  // The modifier state is global to SDL, so a Ctrl set by one test would otherwise give the next
  // test's left press a mirrored finger.
  ~SdlInputTest() override { SDL_SetModState(KMOD_NONE); }

  // Handles the events and returns the sink's lines.
  Lines feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& event : events) input.handleEvent(event, sink);
    // Taking the lines also empties the sink, so each feed is compared only with what was recorded
    // since the last take.
    return sink.take();
  }

  // The mirrored finger and the touch-screen points are worked out from this size until a
  // size-changed event replaces it.
  SdlInput input{320.0f, 480.0f};
  InputRecorder sink;
};

TEST_F(SdlInputTest, TheLeftButtonIsOneFinger) {
  // The click count of the press stays with the finger: the release carries 1 click, yet the end
  // still reads x2. The motion after the release gives no line because no finger is down.
  EXPECT_EQ(feed({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, 2), motion(15, 25),
                  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 16, 26), motion(30, 30)}),
            Lines({"touches 1:began@10,20x2", "touches 1:moved@15,25x2", "touches 1:ended@16,26x2"}));
}

TEST_F(SdlInputTest, CtrlAddsAMirroredFingerForPinching) {
  SDL_SetModState(KMOD_LCTRL);
  // The second finger sits at the window's size minus the first one's position: 320 - 100 = 220
  // and 480 - 200 = 280. Moving the first by -10, -10 therefore moves the mirror by +10, +10.
  EXPECT_EQ(feed({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200), motion(90, 190),
                  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 90, 190)}),
            Lines({"touches 1:began@100,200 2:began@220,280", "touches 1:moved@90,190 2:moved@230,290",
                   "touches 1:ended@90,190 2:ended@230,290"}));
}

TEST_F(SdlInputTest, TheRightButtonIsASecondFingerOnItsOwn) {
  // Fingers are numbered in the order they go down, not by button, so the right button is 1 here.
  // Each report lists the fingers that are down, with those that did not change as stationary, and
  // a finger that has ended is missing from the next report.
  EXPECT_EQ(feed({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8),
                  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8)}),
            Lines({"touches 1:began@5,6", "touches 1:stationary@5,6 2:began@7,8", "touches 1:ended@7,8 2:stationary@7,8",
                   "touches 2:ended@7,8"}));
}

TEST_F(SdlInputTest, TouchScreenFingersAreFingersAndTheirMouseCopiesAreDropped) {
  SDL_Event copy = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);
  // SDL marks the mouse events it makes out of touches with this id. Counting the copy as well
  // would put a second finger down for one touch.
  copy.button.which = SDL_TOUCH_MOUSEID;
  // The last motion belongs to finger 42 after it was lifted, so it gives no line.
  EXPECT_EQ(feed({finger(SDL_FINGERDOWN, 42, 0.5f, 0.25f), copy, finger(SDL_FINGERDOWN, 43, 0.0f, 1.0f),
                  finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f), finger(SDL_FINGERUP, 42, 0.5f, 0.5f),
                  finger(SDL_FINGERMOTION, 42, 0.1f, 0.1f)}),
            Lines({"touches 1:began@160,120", "touches 1:stationary@160,120 2:began@0,480",
                   "touches 1:moved@160,240 2:stationary@0,480", "touches 1:ended@160,240 2:stationary@0,480"}));
}

TEST_F(SdlInputTest, AHeldButtonThatRestsSendsNothingAndTheAttitudeGoesOutEverySixthFrame) {
  input.endFrame(sink);  // frame 0: the first sample, flat on its back
  // The key turns the device at once, but no acceleration line appears until a later frame takes a
  // sample; the only one here is from frame 0.
  EXPECT_EQ(feed({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2), key(SDLK_UP)}),
            Lines({"accel 0,0,-1", "touches 1:began@1,2"}));
  // Frames 1 to 5 send nothing and frame 6 sends the attitude set by the Up key. The button is
  // still held, yet no stationary line is added for it.
  for (int frame = 1; frame <= 6; ++frame) input.endFrame(sink);
  EXPECT_EQ(sink.take(), Lines({"accel 0,1,0"}));
  EXPECT_EQ(feed({motion(3, 4)}), Lines({"touches 1:moved@3,4"}));
}

TEST_F(SdlInputTest, KeysTurnAndShakeTheDevice) {
  struct Case {
    SDL_Keycode code;
    Vesk::Vector3 attitude;
  };
  const Case cases[] = {{SDLK_DOWN, {0, -1, 0}}, {SDLK_LEFT, {-1, 0, 0}}, {SDLK_RIGHT, {1, 0, 0}},
                        {SDLK_UP, {0, 1, 0}},    {SDLK_HOME, {0, 0, -1}}};
  // Home comes last in the table so that the loop leaves the device flat, which the checks on key
  // repeat and shaking below start from.
  for (const Case& c : cases) {
    EXPECT_TRUE(input.handleEvent(key(c.code), sink));
    EXPECT_EQ(input.getAttitude(), c.attitude);
  }
  EXPECT_FALSE(input.handleEvent(key(SDLK_LEFT, KMOD_NONE, 1), sink));  // key repeat
  EXPECT_EQ(input.getAttitude(), Vesk::Vector3(0, 0, -1));
  EXPECT_FALSE(input.handleEvent(key(SDLK_s), sink));
  EXPECT_TRUE(input.handleEvent(key(SDLK_s, KMOD_RCTRL), sink));
  // All seven samples come from the one Ctrl+S: a jolt of -2.5 and then six at rest. The arrow
  // keys sent none, as no frame ended in this test.
  EXPECT_EQ(sink.take(), Lines({"accel 0,0,-2.5", "accel 0,0,-1", "accel 0,0,-1", "accel 0,0,-1", "accel 0,0,-1",
                                "accel 0,0,-1", "accel 0,0,-1"}));
}

TEST_F(SdlInputTest, TextBackspaceReturnAndFocus) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "Nell");
  // Losing the focus cancels the finger that is down before the resign, so the button release that
  // follows has nothing left to end and gives no line.
  EXPECT_EQ(feed({text, key(SDLK_BACKSPACE), key(SDLK_BACKSPACE, KMOD_NONE, 1), key(SDLK_RETURN),
                  key(SDLK_RETURN, KMOD_NONE, 1), key(SDLK_KP_ENTER), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4),
                  window(SDL_WINDOWEVENT_FOCUS_LOST), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4),
                  window(SDL_WINDOWEVENT_FOCUS_GAINED)}),
            // A held Backspace repeats; a held Return does not.
            Lines({"text Nell", "backspace", "backspace", "return", "return", "touches 1:began@3,4", "cancel",
                   "resign", "active"}));
}

TEST_F(SdlInputTest, AResizedWindowMovesTheMirrorAndTouchScreenPoints) {
  // The event is reported as not handled, but the new size is still taken, as the points below
  // show.
  EXPECT_FALSE(input.handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 960), sink));
  SDL_SetModState(KMOD_LCTRL);
  // With the window at 640 by 960 the mirror of 100, 100 is 540, 860, and the touch at 0.5, 0.5
  // lands on 320, 480. Ctrl mirrors the mouse only: the touch adds one finger, not two.
  EXPECT_EQ(feed({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)}),
            Lines({"touches 1:began@100,100 2:began@540,860",
                   "touches 1:stationary@100,100 2:stationary@540,860 3:began@320,480"}));
}

}  // namespace
