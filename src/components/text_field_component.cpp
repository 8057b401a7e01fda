/*
 * Ties a platform text field to an entity: signals on the entity change the field, and the field's
 * editing callbacks come back through TextFieldDelegate as signals to the entity. setEntity builds
 * the field from what load has read, so load has to come first. The platform driver holds one
 * focused field, which gaining and losing the keyboard set and clear. When the layer wants fields
 * drawn over the frame, the overlay pass turns the field's state into a FieldPicture and draws
 * that.
 */
#include "components/text_field_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <numbers>

#include "components/font_manager.h"
#include "components/handler_table.h"
#include "components/text_layout.h"
#include "components/text_services.h"
#include "components/utf8.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "world/entity.h"
#include "world/weak_entity_ref.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// On the own entity's signals unless global; texts and colours travel as
// pointers in data1.
constexpr Handler<ComponentTextField> kHandlers[] = {
    {"onPositionChanged", false, &ComponentTextField::onPositionChanged},
    {"onSetTextColour", false, &ComponentTextField::onSetTextColour},  // Colour*
    {"onHideKeyboard", false, &ComponentTextField::onHideKeyboard},
    {"onSetText", false, &ComponentTextField::onSetText},          // std::string*
    {"onGetText", false, &ComponentTextField::onGetText},          // std::string* to fill
    {"onSetTextHint", false, &ComponentTextField::onSetTextHint},  // std::string*
    {"onShow", false, &ComponentTextField::onShow},
    {"onHide", false, &ComponentTextField::onHide},
    {"onGainFocus", false, &ComponentTextField::onGainFocus},
    {"onEnable", false, &ComponentTextField::onEnable},
    {"onDisable", false, &ComponentTextField::onDisable},
    {"onOverlayRenderText", true, &ComponentTextField::onOverlayRenderText},
};

// The tablet's screen width in pixels, whose layouts place the field apart.
constexpr float kTabletWidth = 768.0f;
// This alpha is multiplied into the box, text and placeholder colours alike, so a disabled field
// fades as a whole; onEnable puts it back to 1.
constexpr float kDisabledAlpha = 0.8f;

// Status-bar orientations.
constexpr int kPortrait = 1;
constexpr int kPortraitUpsideDown = 2;
constexpr int kLandscapeRight = 3;
constexpr int kLandscapeLeft = 4;

float graphicsWidth() {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getWidth() : 320.0f;
}

float graphicsHeight() {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getHeight() : 480.0f;
}

// The platform driver's duck of the keyboard: the field's entity hears
// "onHideKeyboard" now and "onGainFocus" once the keyboard is back, unless it
// has been destroyed meanwhile.
std::function<void()> duckKeyboard(Component* textField) {
  // The entity is looked up when the keyboard is ducked, not when the focus is set. The field's
  // onHideKeyboard clears the driver's focused field, so the returned function carries its own
  // reference to the entity.
  WeakEntityRef ducked = textField->getEntity();
  if (Entity* entity = ducked.get()) entity->emit("onHideKeyboard");
  return [ducked] {
    if (Entity* entity = ducked.get()) entity->emit("onGainFocus");
  };
}

void setFocusedTextField(Component* textField) {
  if (DriverPlatform* platform = DriverPlatform::getSingleton()) platform->setFocusedTextField(textField, duckKeyboard);
}

// An entity destroyed during a dispatch keeps its components until the
// dispatch returns; its field must stay quiet meanwhile.
bool isLive(const Component& component) {
  const Entity* entity = component.getEntity();
  return entity != nullptr && !entity->isDestroyed();
}

// All or nothing: 255 gives 1, while 254 gives 0 just as 0 does, alpha included.
float channel(uint8_t byte) { return byte == 255 ? 1.0f : 0.0f; }

// The drawn field: the text's distance from the frame's left edge and the
// caret's width, in points; the placeholder's grey; the depth in front of
// everything else the overlay pass draws (its nearest visible one).
constexpr float kTextInset = 6.0f;
constexpr float kCaretWidth = 1.0f;
constexpr float kPlaceholderGrey = 0.7f;
constexpr float kFieldDepth = -999.0f;
constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

Colour colourOf(const Platform::FieldColour& colour, float alpha) {
  return Colour(alphaByte(colour.red), alphaByte(colour.green), alphaByte(colour.blue),
                alphaByte(colour.alpha * alpha));
}

// The quad of the default texture at that top-left and size, turned about
// the picture's centre (clockwise degrees on the overlay's screen).
void drawTurnedBox(DriverGraphics2d& drawing, const FieldPicture& picture, const Vector3& topLeft,
                   const Vector3& size, const Colour& colour) {
  drawing.setupTexturedQuadGX(drawing.getDefaultTexture(), colour);
  const Vector3 boxCentre(topLeft.x + size.x / 2.0f, topLeft.y + size.y / 2.0f, 0.0f);
  // Zero for the frame's own box; for the caret it is the distance from the frame's centre, so the
  // caret turns along with the frame.
  const Vector3 pivot(boxCentre.x - picture.centre.x, boxCentre.y - picture.centre.y, 0.0f);
  drawing.drawTexturedQuad(Vector3(topLeft.x, topLeft.y, kFieldDepth), size, Vector3(0.0f, 0.0f, 0.0f),
                           Vector3(1.0f, 1.0f, 0.0f), pivot, picture.rotation * kDegreesPerRadian);
}

void drawPicture(const FieldPicture& picture, const std::string& font) {
  DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  FontManager* fonts = FontManager::getSingleton();
  if (drawing == nullptr || fonts == nullptr) return;
  // Box, text and caret share one depth, so they are drawn from back to front.
  if (picture.box) drawTurnedBox(*drawing, picture, picture.boxPosition, picture.boxSize, picture.boxColour);
  // Text turns the other way: counter-clockwise degrees about position + pivot.
  const Vector3 position(picture.textPosition.x, picture.textPosition.y, kFieldDepth);
  // Position plus pivot is the frame's centre. A frame at x 40 with width 240 has its centre at
  // 160 and its text at 46, which makes the pivot 114.
  const Vector3 pivot(picture.centre.x - position.x, picture.centre.y - position.y, 0.0f);
  fonts->drawText(font, picture.text, position, Vector3(picture.textScale, picture.textScale, 1.0f),
                  picture.textColour, pivot, -picture.rotation * kDegreesPerRadian);
  if (picture.caret) drawTurnedBox(*drawing, picture, picture.caretPosition, picture.caretSize, picture.textColour);
}

// The end of the text (up to its first NUL, as it decodes) that fits in room
// at scale: an asterisk a character for a password. Only that end is decoded
// and measured, a character at a time (widths add up), so a field holding
// megabytes costs what it shows. A byte that is no continuation byte always
// starts a character, so decoding from one gives what decoding the whole
// text gives there.
std::wstring fittingEnd(const std::string& utf8, bool secure, const FieldMeasure& measure, float scale, float room) {
  // Without a NUL, find returns the largest size_t, so the minimum is the whole size.
  const std::size_t length = std::min(utf8.size(), utf8.find('\0'));
  std::wstring kept;  // from the last character back
  float width = 0.0f;
  std::size_t end = length;
  while (end > 0) {
    // Steps back from the last byte to the one that starts its character. In "a" followed by a
    // two-byte character, end is 3 and start goes from 2 to 1, so both bytes are decoded together.
    std::size_t start = end - 1;
    while (start > 0 && Platform::isContinuationByte(utf8[start])) --start;
    const std::wstring piece = utf8ToWide(utf8.substr(start, end - start));
    // Read from the back because kept is built in reverse; the returned string turns it round
    // again.
    for (auto character = piece.rbegin(); character != piece.rend(); ++character) {
      const wchar_t shown = secure ? L'*' : *character;
      const float advance = measure(std::wstring(1, shown)).x;
      // The first character that does not fit ends the search, and one that fills the room exactly
      // still fits. With advances of 12, a scale of 0.5 and a room of 20, three characters take 18
      // and a fourth would take 24, so three are kept. A negative room gives an empty text.
      if ((width + advance) * scale > room) return {kept.rbegin(), kept.rend()};
      width += advance;
      kept.push_back(shown);
    }
    end = start;
  }
  return {kept.rbegin(), kept.rend()};
}

}  // namespace

// Works in the unturned frame throughout; the rotation is only passed along, and drawing applies
// it about the centre. Measuring is handed in as a function, so the font manager isn't needed
// here.
FieldPicture pictureField(const Platform::TextField& field, const FieldMeasure& measure, float scale) {
  const Platform::FieldFrame& frame = field.getFrame();
  FieldPicture picture;
  picture.centre = Vector3(frame.x + frame.width / 2.0f, frame.y + frame.height / 2.0f, 0.0f);
  picture.rotation = field.getRotation();
  picture.box = field.getBorder() != Platform::FieldBorder::None;
  picture.boxPosition = Vector3(frame.x, frame.y, 0.0f);
  picture.boxSize = Vector3(frame.width, frame.height, 0.0f);
  picture.boxColour = colourOf({1.0f, 1.0f, 1.0f, 1.0f}, field.getAlpha());

  const std::string& typed = field.getText();
  // Text that begins with a NUL shows nothing when decoded, so it counts as empty and the
  // placeholder appears.
  const bool placeholder = typed.empty() || typed[0] == '\0';
  const float lineHeight = measure(L"").y;
  // Shrinks text that is taller than the frame: a line height of 40 at scale 1 in a frame 30 high
  // gets scale 0.75. A negative frame height gives scale 0, and the second test keeps a line
  // height of 0 out of the division.
  if (lineHeight * scale > frame.height && lineHeight > 0.0f) scale = std::max(0.0f, frame.height) / lineHeight;
  picture.textScale = scale;
  picture.caret = field.isFirstResponder();
  // A frame 240 wide leaves 228 for text, or 227 while the caret shows, so the caret never falls
  // inside the right inset.
  const float room = frame.width - 2.0f * kTextInset - (picture.caret ? kCaretWidth : 0.0f);
  if (placeholder) {
    picture.text = fittingEnd(field.getPlaceholder(), false, measure, scale, room);
    picture.textColour =
        colourOf({kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey, 1.0f}, field.getAlpha());
  } else {
    picture.text = fittingEnd(typed, field.isSecureTextEntry(), measure, scale, room);
    picture.textColour = colourOf(field.getTextColour(), field.getAlpha());
  }

  const float lineTop = frame.y + (frame.height - lineHeight * scale) / 2.0f;
  picture.textPosition = snapToPoints(Vector3(frame.x + kTextInset, lineTop, 0.0f));
  // The caret stands before a placeholder but after typed text. It is the shown text that gets
  // measured, so for a password the caret follows the asterisks.
  const float textWidth = placeholder ? 0.0f : measure(picture.text).x * scale;
  picture.caretPosition = Vector3(picture.textPosition.x + textWidth, picture.textPosition.y, 0.0f);
  picture.caretSize = Vector3(kCaretWidth, lineHeight * scale, 0.0f);
  return picture;
}

bool TextFieldDelegate::textFieldShouldReturn(Platform::TextField&) {
  // The keyboard is not given up here; that is left to whoever hears the signal.
  if (isLive(*parentComponent)) parentComponent->notifyEntity("onPressedReturn");
  return false;
}

void TextFieldDelegate::textFieldDidBeginEditing(Platform::TextField&) {
  // Without keyboard services neither the orientation nor the focus is set here; onGainFocus has
  // then already set the focus by itself.
  if (!hasKeyboardServices()) return;
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  const bool flipped = platform != nullptr && platform->isScreenFlipped();
  int orientation = flipped ? kLandscapeRight : kLandscapeLeft;
  // Reads the flag that onGainFocus stores just before the field becomes first responder. A
  // portrait keyboard on a flipped screen takes the upside-down value; a landscape one takes right
  // when flipped and left when not.
  if (textServices().isKeyboardPortrait()) orientation = flipped ? kPortraitUpsideDown : kPortrait;
  Platform::textFieldLayer().setStatusBarOrientation(orientation);
  setFocusedTextField(parentComponent);
}

bool TextFieldDelegate::textFieldShouldEndEditing(Platform::TextField&) {
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  // Clears the focus only while it is still this component's, so another field that has just taken
  // it keeps it.
  if (platform != nullptr && platform->getFocusedTextField() == parentComponent) setFocusedTextField(nullptr);
  return true;
}

bool TextFieldDelegate::textFieldShouldChangeCharacters(Platform::TextField&, const std::string&) {
  // Refuses the edit once the entity is gone or destroyed, since nobody should hear of it any
  // more.
  if (!isLive(*parentComponent)) return false;
  parentComponent->notifyEntity("onCharacterEdit");
  return true;
}

// Sizes used when the scene file gives none: three quarters of the screen's width and a sixteenth
// of its height. With the fallback screen of 320 by 480 that is 240 by 30.
ComponentTextField::ComponentTextField()
    : delegate(std::make_unique<TextFieldDelegate>(this)),
      width(0.75f * graphicsWidth()),
      height(0.0625f * graphicsHeight()) {}

// The driver must not keep a pointer to a dead component, so the focus goes first. The delegate is
// detached before the field is destroyed, so that its end cannot call back into this component.
// The field is null when no entity was ever set.
ComponentTextField::~ComponentTextField() {
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  if (platform != nullptr && platform->getFocusedTextField() == this) setFocusedTextField(nullptr);
  if (field) field->setDelegate(nullptr);
  field.reset();
}

void ComponentTextField::load(const TiXmlElement& element) {
  readAttribute(&element, "width", width);
  readAttribute(&element, "height", height);
  // The child's presence alone counts, not its content.
  if (element.FirstChildElement("Password") != nullptr) password = true;
  if (element.FirstChildElement("Portrait") != nullptr) portrait = true;
}

void ComponentTextField::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  // A null entity leaves any existing field as it is.
  if (entity == nullptr) return;

  const Vector3 screen = entity->getScreenPosition();
  Vector3 place = screen;
  const float deviceWidth = graphicsWidth();
  // Portrait fields off the tablet and landscape fields on it get fixed places, picked by exact
  // comparison with the entity's screen position; the other two combinations use that position
  // directly. The portrait case also overrides the width from the scene file.
  if (portrait && deviceWidth != kTabletWidth) {
    place.x = 25.0f;
    place.y = screen.y == 200.0f ? 82.0f : 130.0f;
    width = 150.0f;
  } else if (!portrait && deviceWidth == kTabletWidth) {
    place.x = screen.x == -20.0f ? 120.0f : 214.0f;
    place.y = 715.0f;
  }
  // The old field is destroyed by the assignment below, after the new one is built, and must be
  // silent by then.
  if (field) field->setDelegate(nullptr);
  field = std::make_unique<Platform::TextField>(Platform::FieldFrame{place.x, place.y, width, height});
  field->setDelegate(delegate.get());
  field->setBorder(Platform::FieldBorder::RoundedRect);
  // A field that isn't portrait is turned by a quarter; its frame stays the unturned one.
  field->setRotation(portrait ? 0.0f : -std::numbers::pi_v<float> / 2.0f);
  field->setSecureTextEntry(password);
}

// Puts the field at the entity's plain screen position, so the fixed places chosen in setEntity
// last only until the first such signal. The width of 150 set there stays.
void ComponentTextField::onPositionChanged(void*) {
  if (const Entity* entity = getEntity()) {
    const Vector3 screen = entity->getScreenPosition();
    field->setFrame({screen.x, screen.y, width, height});
  }
}

void ComponentTextField::onSetTextColour(void* data) {
  if (const auto* colour = eventRecord(data).pointer<const Colour>(Event::DATA1)) {
    field->setTextColour({channel(colour->r), channel(colour->g), channel(colour->b), channel(colour->a)});
  }
}

void ComponentTextField::onHideKeyboard(void*) {
  // Without this test, hiding one field would take the focus away from another that has the
  // keyboard.
  if (!field->isFirstResponder()) return;
  field->resignFirstResponder();
  setFocusedTextField(nullptr);
}

void ComponentTextField::onSetText(void* data) {
  if (const auto* text = eventRecord(data).pointer<const std::string>(Event::DATA1)) field->setText(*text);
}

void ComponentTextField::onGetText(void* data) {
  // Gives the text as typed, for a password too; the asterisks exist only in the picture.
  if (auto* out = eventRecord(data).pointer<std::string>(Event::DATA1)) *out = field->getText();
}

void ComponentTextField::onSetTextHint(void* data) {
  if (const auto* hint = eventRecord(data).pointer<const std::string>(Event::DATA1)) field->setPlaceholder(*hint);
}

void ComponentTextField::onShow(void* data) {
  field->setHidden(false);
  // A password field is shown without taking the keyboard; it waits for "onGainFocus".
  if (!password) onGainFocus(data);
}

void ComponentTextField::onHide(void*) { field->setHidden(true); }

void ComponentTextField::onGainFocus(void*) {
  if (field->isFirstResponder()) return;
  // The keyboard's direction and the focus are set before becomeFirstResponder, because
  // textFieldDidBeginEditing reads that direction to orient the status bar. A field that already
  // has the keyboard returns above and changes nothing.
  if (hasKeyboardServices()) textServices().setKeyboardPortrait(portrait);
  setFocusedTextField(this);
  field->becomeFirstResponder();
}

void ComponentTextField::onEnable(void*) {
  field->setAlpha(1.0f);
  field->setEnabled(true);
}

void ComponentTextField::onDisable(void*) {
  field->setEnabled(false);
  field->setAlpha(kDisabledAlpha);
}

void ComponentTextField::onOverlayRenderText(void*) {
  // The signal is global and gets connected before setEntity builds the field, so the field itself
  // is tested too.
  if (!field || field->isHidden() || !Platform::textFieldLayer().isDrawnOverFrame() || !isLive(*this)) return;
  FontManager* fonts = FontManager::getSingleton();
  if (fonts == nullptr) return;
  const std::string font = localeFont("conduit_itc");
  // Holds font by reference, which is enough because the function is used only within this call.
  const FieldMeasure measure = [fonts, &font](const std::wstring& text) { return fonts->measureText(font, text); };
  drawPicture(pictureField(*field, measure, fontSizeFactor(screenScaleFactor())), font);
}

int32_t registerComponentTextField(ComponentFactoryTable& table) {
  return registerType<ComponentTextField>(table, "TextField");
}

}  // namespace Vesk
