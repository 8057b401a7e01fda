/*
 * Keeps living fields registered in one shared layer and moves the keyboard between them through
 * its single firstResponder pointer. Edits run through the layer, which asks the field's delegate
 * and then changes the text. Since a delegate may destroy the field during that call, the editing
 * methods check that it is still registered before touching it again.
 */
#include "platform/host/text_field.h"

#include <algorithm>

namespace Vesk::Platform {

TextField::TextField(const FieldFrame& initialFrame) : frame(initialFrame) { textFieldLayer().add(this); }

TextField::~TextField() { textFieldLayer().remove(this); }

bool TextField::isFirstResponder() const { return textFieldLayer().firstResponder == this; }

bool TextField::becomeFirstResponder() {
  TextFieldLayer& layer = textFieldLayer();
  if (layer.firstResponder == this) return true;
  if (!enabled) return false;
  if (layer.firstResponder != nullptr && !layer.firstResponder->resignFirstResponder()) return false;
  // Set before the delegate is told, so inside the callback the field already reports itself as
  // the first responder.
  layer.firstResponder = this;
  if (delegate != nullptr) delegate->textFieldDidBeginEditing(*this);
  return true;
}

bool TextField::resignFirstResponder() {
  TextFieldLayer& layer = textFieldLayer();
  if (layer.firstResponder != this) return true;
  if (delegate != nullptr && !delegate->textFieldShouldEndEditing(*this)) return false;
  // The delegate may have handed the keyboard on meanwhile.
  if (layer.firstResponder == this) layer.firstResponder = nullptr;
  return true;
}

void TextFieldLayer::typeText(const std::string& typed) {
  std::size_t start = 0;
  while (start < typed.size()) {
    // A typed "é" is the bytes C3 A9: end moves past A9, so the delegate is asked once about both
    // bytes together.
    std::size_t end = start + 1;
    while (end < typed.size() && isContinuationByte(typed[end])) ++end;
    const std::string character = typed.substr(start, end - start);
    start = end;
    TextField* field = firstResponder;
    if (field == nullptr) return;
    if (!field->enabled) continue;
    TextFieldDelegate* delegate = field->delegate;
    if (delegate != nullptr && !delegate->textFieldShouldChangeCharacters(*field, character)) continue;
    // The delegate may have destroyed the field.
    if (holds(field)) field->text += character;
  }
}

void TextFieldLayer::deleteBackward() {
  TextField* field = firstResponder;
  if (field == nullptr || !field->enabled || field->text.empty()) return;
  TextFieldDelegate* delegate = field->delegate;
  if (delegate != nullptr && !delegate->textFieldShouldChangeCharacters(*field, "")) return;
  // The delegate may have destroyed the field or changed its text.
  if (!holds(field) || field->text.empty()) return;
  std::size_t last = field->text.size() - 1;
  while (last > 0 && isContinuationByte(field->text[last])) --last;
  // For "aé" (61 C3 A9) last goes from 2 back to 1, and erasing from there leaves "a".
  field->text.erase(last);
}

void TextFieldLayer::pressReturn() {
  TextField* field = firstResponder;
  if (field == nullptr || field->delegate == nullptr) return;
  if (field->delegate->textFieldShouldReturn(*field) && holds(field)) field->resignFirstResponder();
}

// Compares addresses without reading through them, so it can be asked about a field that is
// already destroyed.
bool TextFieldLayer::holds(const TextField* field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

void TextFieldLayer::remove(TextField* field) {
  fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
  if (firstResponder == field) firstResponder = nullptr;
}

TextFieldLayer& textFieldLayer() {
  // Built at the latest while the first field is constructed, so it outlives fields of static
  // storage, whose destructors still use it.
  static TextFieldLayer layer;
  return layer;
}

}  // namespace Vesk::Platform
