// The "TextField" component: lets the player type text into a native-style
// text field over the view (platform/host/text_field.h), driven by entity
// events. Its delegate reports the return key ("onPressedReturn") and every
// edit ("onCharacterEdit", before the change) to the entity's script, tells
// the platform driver which text field owns the keyboard, and turns the
// status bar to the keyboard's orientation. It draws nothing through the 2-D
// driver. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"
#include "platform/host/text_field.h"

namespace Vesk {

class ComponentTextField;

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

 private:
  std::unique_ptr<TextFieldDelegate> delegate;
  std::array<TConnection<ComponentTextField>, 11> connections;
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
