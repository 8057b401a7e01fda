#include "components/text_field_component.h"

#include <tinyxml.h>

#include <iterator>
#include <numbers>

#include "components/text_services.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "engine/colour.h"
#include "engine/entity.h"
#include "engine/event.h"
#include "engine/event_words.h"
#include "engine/xml_values.h"

namespace Vesk {

namespace {

struct Handler {
  const char* event;
  void (ComponentTextField::*method)(void*);
};

// All on the own entity's signals; texts and colours travel as pointers in
// data1.
constexpr Handler kHandlers[] = {
    {"onPositionChanged", &ComponentTextField::onPositionChanged},
    {"onSetTextColour", &ComponentTextField::onSetTextColour},  // Colour*
    {"onHideKeyboard", &ComponentTextField::onHideKeyboard},
    {"onSetText", &ComponentTextField::onSetText},          // std::string*
    {"onGetText", &ComponentTextField::onGetText},          // std::string* to fill
    {"onSetTextHint", &ComponentTextField::onSetTextHint},  // std::string*
    {"onShow", &ComponentTextField::onShow},
    {"onHide", &ComponentTextField::onHide},
    {"onGainFocus", &ComponentTextField::onGainFocus},
    {"onEnable", &ComponentTextField::onEnable},
    {"onDisable", &ComponentTextField::onDisable},
};
static_assert(std::size(kHandlers) == 11);

// The tablet's screen width in pixels, whose layouts place the field apart.
constexpr float kTabletWidth = 768.0f;
constexpr float kDisabledAlpha = 0.8f;

// Status-bar orientations.
constexpr int kPortrait = 1;
constexpr int kPortraitUpsideDown = 2;
constexpr int kLandscapeRight = 3;
constexpr int kLandscapeLeft = 4;

Event& eventOf(void* data) { return *static_cast<Event*>(data); }

float graphicsWidth() {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getWidth() : 320.0f;
}

float graphicsHeight() {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getHeight() : 480.0f;
}

void setFocusedTextField(Component* textField) {
  if (DriverPlatform* platform = DriverPlatform::getSingleton()) platform->setFocusedTextField(textField);
}

// An entity destroyed during a dispatch keeps its components until the
// dispatch returns; its field must stay quiet meanwhile.
bool isLive(const Component& component) {
  const Entity* entity = component.getEntity();
  return entity != nullptr && !entity->isDestroyed();
}

float channel(uint8_t byte) { return byte == 255 ? 1.0f : 0.0f; }

}  // namespace

bool TextFieldDelegate::textFieldShouldReturn(Platform::TextField&) {
  if (isLive(*parentComponent)) parentComponent->notifyEntity("onPressedReturn");
  return false;
}

void TextFieldDelegate::textFieldDidBeginEditing(Platform::TextField&) {
  if (!hasKeyboardServices()) return;
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  const bool flipped = platform != nullptr && platform->isScreenFlipped();
  int orientation = flipped ? kLandscapeRight : kLandscapeLeft;
  if (textServices().isKeyboardPortrait()) orientation = flipped ? kPortraitUpsideDown : kPortrait;
  Platform::textFieldLayer().setStatusBarOrientation(orientation);
  setFocusedTextField(parentComponent);
}

bool TextFieldDelegate::textFieldShouldEndEditing(Platform::TextField&) {
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  if (platform != nullptr && platform->getFocusedTextField() == parentComponent) setFocusedTextField(nullptr);
  return true;
}

bool TextFieldDelegate::textFieldShouldChangeCharacters(Platform::TextField&, const std::string&) {
  if (!isLive(*parentComponent)) return false;
  parentComponent->notifyEntity("onCharacterEdit");
  return true;
}

ComponentTextField::ComponentTextField()
    : delegate(std::make_unique<TextFieldDelegate>(this)),
      width(0.75f * graphicsWidth()),
      height(0.0625f * graphicsHeight()) {}

ComponentTextField::~ComponentTextField() {
  const DriverPlatform* platform = DriverPlatform::getSingleton();
  if (platform != nullptr && platform->getFocusedTextField() == this) setFocusedTextField(nullptr);
  if (field) field->setDelegate(nullptr);
  field.reset();
}

void ComponentTextField::load(const TiXmlElement& element) {
  readAttribute(&element, "width", width);
  readAttribute(&element, "height", height);
  if (element.FirstChildElement("Password") != nullptr) password = true;
  if (element.FirstChildElement("Portrait") != nullptr) portrait = true;
}

void ComponentTextField::setEntity(Entity* entity) {
  Component::setEntity(entity);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    connections[i].connect(getEntitySignal(kHandlers[i].event), this, kHandlers[i].method);
  }
  if (entity == nullptr) return;

  const Vector3 screen = entity->getScreenPosition();
  Vector3 place = screen;
  const float deviceWidth = graphicsWidth();
  if (portrait && deviceWidth != kTabletWidth) {
    place.x = 25.0f;
    place.y = screen.y == 200.0f ? 82.0f : 130.0f;
    width = 150.0f;
  } else if (!portrait && deviceWidth == kTabletWidth) {
    place.x = screen.x == -20.0f ? 120.0f : 214.0f;
    place.y = 715.0f;
  }
  if (field) field->setDelegate(nullptr);
  field = std::make_unique<Platform::TextField>(Platform::FieldFrame{place.x, place.y, width, height});
  field->setDelegate(delegate.get());
  field->setBorder(Platform::FieldBorder::RoundedRect);
  field->setRotation(portrait ? 0.0f : -std::numbers::pi_v<float> / 2.0f);
  field->setSecureTextEntry(password);
}

void ComponentTextField::onPositionChanged(void*) {
  if (const Entity* entity = getEntity()) {
    const Vector3 screen = entity->getScreenPosition();
    field->setFrame({screen.x, screen.y, width, height});
  }
}

void ComponentTextField::onSetTextColour(void* data) {
  if (const auto* colour = wordToPointer<const Colour>(eventOf(data).data1)) {
    field->setTextColour({channel(colour->r), channel(colour->g), channel(colour->b), channel(colour->a)});
  }
}

void ComponentTextField::onHideKeyboard(void*) {
  if (!field->isFirstResponder()) return;
  field->resignFirstResponder();
  setFocusedTextField(nullptr);
}

void ComponentTextField::onSetText(void* data) {
  if (const auto* text = wordToPointer<const std::string>(eventOf(data).data1)) field->setText(*text);
}

void ComponentTextField::onGetText(void* data) {
  if (auto* out = wordToPointer<std::string>(eventOf(data).data1)) *out = field->getText();
}

void ComponentTextField::onSetTextHint(void* data) {
  if (const auto* hint = wordToPointer<const std::string>(eventOf(data).data1)) field->setPlaceholder(*hint);
}

void ComponentTextField::onShow(void* data) {
  field->setHidden(false);
  if (!password) onGainFocus(data);
}

void ComponentTextField::onHide(void*) { field->setHidden(true); }

void ComponentTextField::onGainFocus(void*) {
  if (field->isFirstResponder()) return;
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

int32_t registerComponentTextField(ComponentFactoryTable& table) {
  return registerType<ComponentTextField>(table, "TextField");
}

}  // namespace Vesk
