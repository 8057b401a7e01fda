#include "components/text_component.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string_view>

#include "components/font_manager.h"
#include "components/handler_table.h"
#include "components/text_layout.h"
#include "components/text_services.h"
#include "components/utf8.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "world/xml_values.h"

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

float sizeFactor() { return fontSizeFactor(screenScaleFactor()); }

}  // namespace

ComponentText::ComponentText() : font(localeFont("conduit_itc")), scale(Vector3(1.0f) * sizeFactor()) {}

void ComponentText::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

bool readTextChild(const TiXmlElement& child, const TextChildTargets& into) {
  const std::string_view name = child.Value();
  std::string value;
  if (name == "Font") {
    if (readText(&child, value)) into.font = localeFont(value);
  } else if (name == "String") {
    readText(&child, into.text);
  } else if (name == "Locale") {
    if (readText(&child, value)) into.text = localeString(value);
  } else if (name == "Colour") {
    readColour(into.colour, &child);
  } else if (name == "Scale") {
    readVector(into.scale, &child);
  } else if (name == "Anchor") {
    readVector(into.anchor, &child);
  } else if (name == "Rotation") {
    if (readText(&child, value)) into.rotation = std::strtof(value.c_str(), nullptr);
  } else {
    return false;
  }
  return true;
}

void ComponentText::load(const TiXmlElement& element) {
  scale = Vector3(1.0f);
  std::string raw;
  const TextChildTargets targets{font, raw, colour, scale, anchor, rotation};
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    readTextChild(*child, targets);
  }
  scale.scale(sizeFactor());
  setText(raw);
}

void ComponentText::setText(const std::string& utf8) {
  text = utf8ToWide(utf8);
  updateLayout();
}

void ComponentText::updateLayout() {
  FontManager* fonts = FontManager::getSingleton();
  const Vector3 measured = fonts != nullptr ? fonts->measureText(font, text) : Vector3();
  offset = Vector3(-(measured.x * anchor.x) * scale.x, -(measured.y * anchor.y) * scale.y,
                   -(measured.z * anchor.z) * scale.z);
  offset = snapToPoints(offset);
}

void ComponentText::onOverlayRenderText(void*) {
  const Entity* entity = getEntity();
  FontManager* fonts = FontManager::getSingleton();
  if (entity == nullptr || fonts == nullptr || renderAlpha == 0.0f || colour.a == 0) return;
  float angle = rotation;
  if (!entity->isHudElement()) angle += activeCameraRotation();
  const Vector3 position = snapToPoints(entity->getScreenPosition() + offset);
  Vector3 pivot = offset;
  pivot.negate();
  fonts->drawText(font, text, position, scale * fontScale, withRenderAlpha(colour, renderAlpha), pivot, angle);
}

void ComponentText::onSetText(void* data) {
  const Event& event = eventRecord(data);
  if (const auto* name = event.pointer<const std::string>(Event::DATA2)) font = localeFont(*name);
  if (const auto* utf8 = event.pointer<const std::string>(Event::DATA1)) setText(*utf8);
}

void ComponentText::onGetText(void* data) {
  const Event& event = eventRecord(data);
  if (auto* out = event.pointer<std::string>(Event::DATA1)) *out = wideToUtf8(text);
  if (auto* out = event.pointer<std::string>(Event::DATA2)) *out = font;
}

void ComponentText::setAlpha(float alpha) { colour.a = alphaByte(alpha); }

void ComponentText::onSetAlpha(void* data) { setAlpha(eventFloat(data)); }

void ComponentText::onGetAlpha(void* data) { answerFloat(data, colour.a / 255.0f); }

void ComponentText::onSetRotation(void* data) { rotation = eventFloat(data); }

void ComponentText::onGetRotation(void* data) { answerFloat(data, rotation); }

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

void ComponentText::onSetScaleY(void* data) {
  scale.y = eventFloat(data) * sizeFactor();
  updateLayout();
}

void ComponentText::onGetScale(void* data) {
  Event& event = eventRecord(data);
  if (auto* out = event.pointer<Vector3>(Event::DATA1)) {
    *out = scale * (1.0f / sizeFactor());
    event.data2 = PARAM_GIVEN;
  }
}

void ComponentText::onSetRenderAlpha(void* data) { renderAlpha = eventFloat(data); }

void ComponentText::onSetFontScale(void* data) { fontScale = eventFloat(data); }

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
