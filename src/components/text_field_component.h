// The "TextField" component: lets the player type text into a native-style
// text field over the view (platform/host/text_field.h), driven by entity
// events. Its delegate reports the return key ("onPressedReturn") and every
// edit ("onCharacterEdit", before the change) to the entity's script, tells
// the platform driver which text field owns the keyboard, and turns the
// status bar to the keyboard's orientation. Where the host draws the view's
// fields over the frame (a window), the component draws its shown field in
// the overlay text pass, in front of everything else, in the engine's font
// "conduit_itc" (the locale's font for Japanese text); headless it draws
// nothing. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "platform/host/text_field.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentTextField;

// What a shown field draws over the frame, in the overlay pass's points
// (the field's frame is taken in them): all of it is turned with the field
// about the frame's centre.
struct FieldPicture {
  // The centre and the turn, in radians, clockwise on the screen.
  Vector3 centre;
  float rotation = 0.0f;
  // A bordered field's white box over the whole frame (its top-left and
  // size); none without border.
  bool box = false;
  Vector3 boxPosition;
  Vector3 boxSize;
  Colour boxColour;
  // What shows: the text (an asterisk a character for a password), else the
  // placeholder, greyed; cut at its head while it is too long for the field,
  // so that its end stays in sight. The top-left of its line, its scale
  // (points per font pixel) and colour.
  std::wstring text;
  Vector3 textPosition;
  float textScale = 1.0f;
  Colour textColour;
  // While the field holds the keyboard, the caret after the text (after
  // nothing with a placeholder): its top-left and size.
  bool caret = false;
  Vector3 caretPosition;
  Vector3 caretSize;
};

// (width, line height) of a text in font pixels, as FontManager::measureText.
using FieldMeasure = std::function<Vector3(const std::wstring&)>;

// The picture of the field: the line vertically centred in the frame, from
// a small inset on the left (snapped as text is), at the given scale or
// smaller where the line would be taller than the frame. Colours carry the
// field's alpha.
FieldPicture pictureField(const Platform::TextField& field, const FieldMeasure& measure, float scale);

// The field's delegate; the component owns it.
class TextFieldDelegate final : public Platform::TextFieldDelegate {
 public:
  explicit TextFieldDelegate(ComponentTextField* parent) : parentComponent(parent) {}

  // Tells the script "onPressedReturn"; editing goes on. A field whose entity
  // has been destroyed (and waits to be freed) tells nothing and takes no
  // edits.
  bool textFieldShouldReturn(Platform::TextField& field) override;
  // With an engine: the status bar turns to the keyboard (portrait 1, or 2
  // on a flipped screen; landscape 4, or 3 flipped) and the platform driver's
  // focused text field becomes the parent.
  void textFieldDidBeginEditing(Platform::TextField& field) override;
  // Clears the platform driver's focused text field when it is the parent
  // (a field giving the keyboard to another leaves the other's focus); always
  // lets go.
  bool textFieldShouldEndEditing(Platform::TextField& field) override;
  // Tells the script "onCharacterEdit" (the change itself is not passed).
  bool textFieldShouldChangeCharacters(Platform::TextField& field, const std::string& replacement) override;

  // Borrowed: the component that owns this delegate.
  ComponentTextField* parentComponent;
};

class ComponentTextField : public Component {
 public:
  // Size: 0.75 of the graphics driver's width and 0.0625 of its height
  // (device pixels).
  ComponentTextField();
  // Connects the handlers and makes the field, hidden, at the entity's
  // screen position (with the device layouts' special places).
  void setEntity(Entity* entity) override;
  // Clears the platform driver's focused text field when it is this one and
  // removes the field from the view.
  ~ComponentTextField() override;
  // Attributes "width" and "height"; children "Password" and "Portrait" by
  // presence.
  void load(const TiXmlElement& element) override;

  // Null until attached; owned by the component.
  Platform::TextField* getField() const { return field.get(); }
  float getWidth() const { return width; }
  float getHeight() const { return height; }
  bool isPassword() const { return password; }
  bool isPortrait() const { return portrait; }

  void onPositionChanged(void* data);
  void onSetTextColour(void* data);
  void onHideKeyboard(void* data);
  void onSetText(void* data);
  void onGetText(void* data);
  void onSetTextHint(void* data);
  void onShow(void* data);
  void onHide(void* data);
  void onGainFocus(void* data);
  void onEnable(void* data);
  void onDisable(void* data);
  // The global overlay text pass: the shown field's picture, when the host
  // draws the fields.
  void onOverlayRenderText(void* data);

 private:
  std::unique_ptr<TextFieldDelegate> delegate;
  std::array<TConnection<ComponentTextField>, 12> connections;
  float width;
  float height;
  bool password = false;
  bool portrait = false;
  std::unique_ptr<Platform::TextField> field;
};

// Registers ComponentTextField under "TextField"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentTextField(ComponentFactoryTable& table);

}  // namespace Vesk
