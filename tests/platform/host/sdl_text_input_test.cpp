// SDL2's text input following the text fields' keyboard: the steps the window
// hands to SDL2 each frame, worked out without a window.
#include "platform/host/sdl/sdl_text_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using Vesk::Platform::SdlTextInput;
using Vesk::Platform::TextField;
using Vesk::Platform::TextInputSteps;

TextInputSteps steps(std::optional<SDL_Rect> rectangle, bool start, bool stop) { return {rectangle, start, stop}; }

TEST(SdlTextInput, OnWithTheFirstRespondersFrameWhileAFieldHoldsTheKeyboard) {
  TextField name({10.0f, 20.0f, 240.0f, 30.0f});
  // The fractions tell cutting from rounding: 10.5 and 80.9 are expected as 10 and 80, where
  // rounding would give 81.
  TextField pin({10.5f, 80.9f, 100.0f, 20.0f});
  SdlTextInput input;
  const TextInputSteps none = steps(std::nullopt, false, false);

  struct Case {
    const char* what;
    std::function<void()> change;
    TextInputSteps expected;
  };
  // The rows are one continuous story, not separate cases: each change acts on the fields as the
  // rows before left them. The last row expects x = 12 because the field was moved earlier, so
  // rows cannot be reordered on their own.
  const std::vector<Case> cases = {
      {"no field holds the keyboard: off, as it started", [] {}, none},
      {"a field takes it: its frame, then start", [&] { name.becomeFirstResponder(); },
       steps(SDL_Rect{10, 20, 240, 30}, true, false)},
      {"nothing changed", [] {}, none},
      {"the field moves: the new frame only", [&] { name.setFrame({12.0f, 20.0f, 240.0f, 30.0f}); },
       steps(SDL_Rect{12, 20, 240, 30}, false, false)},
      {"another field takes it: its frame (whole points) only", [&] { pin.becomeFirstResponder(); },
       steps(SDL_Rect{10, 80, 100, 20}, false, false)},
      {"the field resigns: stop", [&] { pin.resignFirstResponder(); }, steps(std::nullopt, false, true)},
      {"still none: nothing", [] {}, none},
      {"a field takes it again: start again", [&] { name.becomeFirstResponder(); },
       steps(SDL_Rect{12, 20, 240, 30}, true, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The steps are the difference from the previous call, so follow runs once for every row, even
    // one without a change. Skipping a call would merge two changes into one answer.
    const TextInputSteps taken = input.follow(Vesk::Platform::textFieldLayer());
    EXPECT_TRUE(taken == c.expected);
    EXPECT_EQ(input.isOn(), Vesk::Platform::textFieldLayer().isKeyboardShown());
  }
}

TEST(SdlTextInput, AFieldDestroyedWithTheKeyboardTurnsItOff) {
  SdlTextInput input;
  {
    // The field goes out of scope while it still holds the keyboard, without resigning first. The
    // shared layer must then report no first responder, which follow turns into a single stop with
    // no rectangle.
    TextField name({0.0f, 0.0f, 50.0f, 10.0f});
    name.becomeFirstResponder();
    EXPECT_TRUE(input.follow(Vesk::Platform::textFieldLayer()).start);
  }
  EXPECT_TRUE(input.follow(Vesk::Platform::textFieldLayer()) == steps(std::nullopt, false, true));
}

}  // namespace
