/*
 * Works out which SDL2 calls would bring text input in step with the layer, and makes them in a
 * separate call. follow() records the new state before anything reaches SDL2, so each result has
 * to go through apply(), in order, or the two drift apart.
 */
#include "platform/host/sdl/sdl_text_input.h"

#include "core/numeric.h"

namespace Vesk::Platform {

namespace {

SDL_Rect rectangleOf(const FieldFrame& frame) {
  return {toInt32(frame.x), toInt32(frame.y), toInt32(frame.width), toInt32(frame.height)};
}

bool sameRectangle(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

bool TextInputSteps::operator==(const TextInputSteps& other) const {
  if (start != other.start || stop != other.stop || rectangle.has_value() != other.rectangle.has_value()) return false;
  return !rectangle || sameRectangle(*rectangle, *other.rectangle);
}

TextInputSteps SdlTextInput::follow(const TextFieldLayer& layer) {
  TextInputSteps steps;
  const TextField* field = layer.getFirstResponder();
  if (field == nullptr) {
    steps.stop = on;
    on = false;
    return steps;
  }
  const SDL_Rect wanted = rectangleOf(field->getFrame());
  // A field that moves while input is on gives a rectangle without a start; turning input on sends
  // the rectangle even when it equals the last one.
  if (!on || !sameRectangle(wanted, rectangle)) steps.rectangle = wanted;
  steps.start = !on;
  on = true;
  rectangle = wanted;
  return steps;
}

void SdlTextInput::apply(const TextInputSteps& steps) {
  if (steps.rectangle) {
    SDL_Rect rectangle = *steps.rectangle;
    SDL_SetTextInputRect(&rectangle);
  }
  if (steps.start) SDL_StartTextInput();
  if (steps.stop) SDL_StopTextInput();
}

}  // namespace Vesk::Platform
