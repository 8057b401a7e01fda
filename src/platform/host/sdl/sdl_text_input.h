// SDL2's text input follows the keyboard of the view's text-field layer: on,
// with the first responder's frame as the input rectangle (where an input
// method places its candidates; the frame's points taken as the window's,
// which they are at the scale factor 1), while a field holds the keyboard;
// off otherwise. The window follows the layer once a frame, before its events.
// Main thread only.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/host/text_field.h"

namespace Vesk::Platform {

// What SDL2 is to be told, in this order: the rectangle, then start or stop.
struct TextInputSteps {
  std::optional<SDL_Rect> rectangle;
  bool start = false;
  bool stop = false;

  bool operator==(const TextInputSteps& other) const;
};

class SdlTextInput {
 public:
  // The steps that bring SDL2 from the state this object last brought it to
  // (off at the start) to the layer's; none when nothing changed.
  TextInputSteps follow(const TextFieldLayer& layer);
  // Hands the steps to SDL2.
  static void apply(const TextInputSteps& steps);

  bool isOn() const { return on; }

 private:
  bool on = false;
  SDL_Rect rectangle{};
};

}  // namespace Vesk::Platform
