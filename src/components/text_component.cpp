/*
 * Keeps one line of text with an offset from its entity, and draws it at the entity's screen
 * position plus that offset. updateLayout is the one place that computes the offset, from the
 * text's measured size, the anchor and the scale, so the handlers here that change one of these
 * call it afterwards. The render handler measures nothing and relies on the offset being up to
 * date. Scales arrive in points and are multiplied by the size factor before they are stored.
 */
#include "components/text_component.h"

#include <tinyxml.h>

#include "components/font_manager.h"
#include "components/handler_table.h"
#include "components/text_layout.h"
#include "components/utf8.h"
#include "core/event.h"
#include "world/entity.h"

namespace Vesk {

namespace {

// Own entity's signals unless global. Floats travel in the low half of data1;
// texts, vectors and the answers' addresses as pointers.
constexpr Handler<ComponentText> kHandlers[] = {
    {"onOverlayRenderText", true, &ComponentText::onOverlayRenderText},
    {"onSetText", false, &ComponentText::onSetText},          // data1 text, data2 font (std::string*)
    {"onGetText", false, &ComponentText::onGetText},          // data1 text, data2 font to fill
    {"onSetAlpha", false, &ComponentText::onSetAlpha},        // 0 to 1
    {"onGetAlpha", false, &ComponentText::onGetAlpha},
    {"onSetRotation", false, &ComponentText::onSetRotation},  // degrees
    {"onGetRotation", false, &ComponentText::onGetRotation},
    {"onSetScale", false, &ComponentText::onSetScale},        // Vector3*, in points
    {"onSetScaleX", false, &ComponentText::onSetScaleX},
    {"onSetScaleY", false, &ComponentText::onSetScaleY},
    {"onGetScale", false, &ComponentText::onGetScale},        // Vector3* to fill, in points
    {"onSetRenderAlpha", false, &ComponentText::onSetRenderAlpha},
    {"onSetFontScale", false, &ComponentText::onSetFontScale},
    {"onGetAnchor", false, &ComponentText::onGetAnchor},
    {"onSetAnchor", false, &ComponentText::onSetAnchor},      // Vector3*
    {"onGetTextComponent", false, &ComponentText::onGetTextComponent},
};

}  // namespace

void ComponentText::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentText::load(const TiXmlElement& element) {
  scale = Vector3(1.0f);
  std::string raw;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    readStyleChild(*child, raw);
  }
  scale.scale(sizeFactor());
  // Set last, because the layout it triggers needs the font, anchor and scale from all the
  // children, whatever their order in the file.
  setText(raw);
}

void ComponentText::setText(const std::string& utf8) {
  text = utf8ToWide(utf8);
  updateLayout();
}

void ComponentText::updateLayout() {
  const Vector3 measured = measure(text);
  // A text measured 80 by 20 with anchor 0.5, 0.5 and scale 0.5 gets the offset -20, -5, which
  // centres it on the entity. An anchor of 0 leaves that edge at the entity.
  offset = Vector3(-(measured.x * anchor.x) * scale.x, -(measured.y * anchor.y) * scale.y,
                   -(measured.z * anchor.z) * scale.z);
  offset = snapToPoints(offset);
}

void ComponentText::onOverlayRenderText(void*) {
  const Entity* entity = getEntity();
  FontManager* fonts = FontManager::getSingleton();
  // A fully transparent colour or a render alpha of 0 skips the drawing altogether.
  if (entity == nullptr || fonts == nullptr || renderAlpha == 0.0f || colour.a == 0) return;
  const Vector3 position = snapToPoints(entity->getScreenPosition() + offset);
  // The pivot undoes the offset, so the text turns about the entity's position and not about its
  // own top-left corner.
  Vector3 pivot = offset;
  pivot.negate();
  fonts->drawText(font, text, position, scale * fontScale, withRenderAlpha(colour, renderAlpha), pivot,
                  drawnRotation(*entity));
}

// Either address may be null, and the other is still filled. The text is converted back to UTF-8
// here because only the wide form is stored.
void ComponentText::onGetText(void* data) {
  const Event& event = eventRecord(data);
  if (auto* out = event.pointer<std::string>(Event::DATA1)) *out = wideToUtf8(text);
  if (auto* out = event.pointer<std::string>(Event::DATA2)) *out = font;
}

void ComponentText::onSetScale(void* data) {
  if (const auto* value = eventRecord(data).pointer<const Vector3>(Event::DATA1)) {
    scale = *value * sizeFactor();
    updateLayout();
  }
}

void ComponentText::onSetScaleX(void* data) {
  scale.x = eventFloat(data) * sizeFactor();
  updateLayout();
}

// Hands out the address of the member itself, so writing through it does not move the text until
// the next updateLayout; "onSetAnchor" does both.
void ComponentText::onGetAnchor(void* data) { eventRecord(data).answer(&anchor); }

void ComponentText::onSetAnchor(void* data) {
  if (const auto* value = eventRecord(data).pointer<const Vector3>(Event::DATA1)) {
    anchor = *value;
    updateLayout();
  }
}

void ComponentText::onGetTextComponent(void* data) { eventRecord(data).answer(this); }

int32_t registerComponentText(ComponentFactoryTable& table) { return registerType<ComponentText>(table, "Text"); }

}  // namespace Vesk
