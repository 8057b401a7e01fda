// The text fields over the game's view and the keyboard that types into them,
// standing in for the device's native text fields. A TextField keeps what the
// native field shows (frame, text, placeholder, colour, visibility, alpha,
// enabled, secure entry, rotation, border) and which field is the first
// responder, the one that owns the keyboard; its delegate hears the editing
// events. Typed text, Backspace and the return key reach the first responder
// through the view's TextFieldLayer: the input sink (SDL2 text input in a
// window, "text" and "return" lines of the input file headless) hands them to
// it, and a windowed host has the shown fields drawn over the frame. Main
// thread only.
#pragma once

#include <string>
#include <vector>

namespace Vesk::Platform {

class TextField;

// Top-left and size in the logical screen's points (the overlay pass's),
// where the text-field component places the field and a window draws it.
struct FieldFrame {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Channels from 0 to 1.
struct FieldColour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 1.0f;
};

// What a field tells its owner, as the native delegate is told.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // The return key; true lets the field end editing.
  virtual bool textFieldShouldReturn(TextField& field) = 0;
  // The field has become the first responder.
  virtual void textFieldDidBeginEditing(TextField& field) = 0;
  // The field is asked to give up the keyboard; true lets it.
  virtual bool textFieldShouldEndEditing(TextField& field) = 0;
  // Before each edit (one typed character, or an empty replacement for the
  // character that Backspace deletes); true lets it happen.
  virtual bool textFieldShouldChangeCharacters(TextField& field, const std::string& replacement) = 0;
};

enum class FieldBorder { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField {
 public:
  // A hidden field with that frame, over the view (in the layer) until it is
  // destroyed.
  explicit TextField(const FieldFrame& frame);
  // Leaves the layer without telling its delegate.
  ~TextField();
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  // Borrowed; the owner keeps it alive while it is set. Null for none.
  void setDelegate(TextFieldDelegate* newDelegate) { delegate = newDelegate; }

  void setFrame(const FieldFrame& newFrame) { frame = newFrame; }
  const FieldFrame& getFrame() const { return frame; }
  // UTF-8.
  void setText(const std::string& newText) { text = newText; }
  const std::string& getText() const { return text; }
  void setPlaceholder(const std::string& newPlaceholder) { placeholder = newPlaceholder; }
  const std::string& getPlaceholder() const { return placeholder; }
  void setTextColour(const FieldColour& colour) { textColour = colour; }
  const FieldColour& getTextColour() const { return textColour; }
  void setHidden(bool isHidden) { hidden = isHidden; }
  bool isHidden() const { return hidden; }
  void setAlpha(float value) { alpha = value; }
  float getAlpha() const { return alpha; }
  // A disabled field takes no typing and cannot become the first responder.
  void setEnabled(bool isEnabled) { enabled = isEnabled; }
  bool isEnabled() const { return enabled; }
  void setSecureTextEntry(bool secure) { secureTextEntry = secure; }
  bool isSecureTextEntry() const { return secureTextEntry; }
  // Radians about the frame's centre.
  void setRotation(float radians) { rotation = radians; }
  float getRotation() const { return rotation; }
  void setBorder(FieldBorder newBorder) { border = newBorder; }
  FieldBorder getBorder() const { return border; }

  bool isFirstResponder() const;
  // Takes the keyboard from the first responder (which is asked first and may
  // refuse), then tells the delegate that editing began. False when disabled
  // or refused; true at once when it already is the first responder.
  bool becomeFirstResponder();
  // Gives the keyboard up when the delegate lets it; true when the field no
  // longer is the first responder.
  bool resignFirstResponder();

 private:
  friend class TextFieldLayer;

  TextFieldDelegate* delegate = nullptr;
  FieldFrame frame;
  std::string text;
  std::string placeholder;
  FieldColour textColour;
  bool hidden = true;
  float alpha = 1.0f;
  bool enabled = true;
  bool secureTextEntry = false;
  float rotation = 0.0f;
  FieldBorder border = FieldBorder::None;
};

// The view's text fields, front last, and the keyboard.
class TextFieldLayer {
 public:
  // Borrowed; valid while each field lives.
  const std::vector<TextField*>& getFields() const { return fields; }
  // The field that owns the keyboard; null when the keyboard is down.
  TextField* getFirstResponder() const { return firstResponder; }
  bool isKeyboardShown() const { return firstResponder != nullptr; }

  // Typed text, UTF-8: each character an edit of the first responder (none
  // without one, none while it is disabled). A delegate may destroy its field
  // or move the keyboard; the rest of the text goes where the keyboard is.
  void typeText(const std::string& text);
  // Backspace: the first responder's last character goes, as an edit (none
  // while it is disabled or empty).
  void deleteBackward();
  // The return key, for the first responder: it resigns when its delegate
  // says so.
  void pressReturn();

  // Whether the host shows the fields by drawing them over the frame (a
  // window does; headless nothing is drawn). Off at the start.
  void setDrawnOverFrame(bool drawn) { drawnOverFrame = drawn; }
  bool isDrawnOverFrame() const { return drawnOverFrame; }

  // The status bar's orientation as the keyboard turns it (1 portrait, 2
  // upside down, 3 landscape right, 4 landscape left); 1 at the start.
  void setStatusBarOrientation(int orientation) { statusBarOrientation = orientation; }
  int getStatusBarOrientation() const { return statusBarOrientation; }

 private:
  friend class TextField;
  void add(TextField* field) { fields.push_back(field); }
  void remove(TextField* field);
  bool holds(const TextField* field) const;

  std::vector<TextField*> fields;
  TextField* firstResponder = nullptr;
  int statusBarOrientation = 1;
  bool drawnOverFrame = false;
};

// The one layer of the process's view.
TextFieldLayer& textFieldLayer();

// A byte of UTF-8 that carries on a character (10xxxxxx); any other byte
// starts one. Typing and Backspace step over characters by it.
inline bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

}  // namespace Vesk::Platform
