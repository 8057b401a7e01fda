/*
 * Keeps a text's style and changes it from two sides: scene-file children through readStyleChild,
 * events through the handlers, which unpack the record and set a field. Events carry scales in
 * points while the field holds drawing units, so onSetScaleY multiplies by sizeFactor and
 * onGetScale divides it out again. The derived component's layout is reached through setText and
 * relayout; a handler that calls neither leaves the placed text as it was.
 */
#include "components/text_style.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string_view>

#include "components/font_manager.h"
#include "components/text_layout.h"
#include "components/text_services.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

TextStyle::TextStyle() : font(localeFont("conduit_itc")), scale(Vector3(1.0f) * sizeFactor()) {}

float TextStyle::sizeFactor() { return fontSizeFactor(screenScaleFactor()); }

// True means the name was known, even when its value could not be read; false lets the caller try
// the child as one of its own.
bool TextStyle::readStyleChild(const TiXmlElement& child, std::string& text) {
  const std::string_view name = child.Value();
  std::string value;
  if (name == "Font") {
    if (readText(&child, value)) font = localeFont(value);
  } else if (name == "String") {
    readText(&child, text);
  } else if (name == "Locale") {
    if (readText(&child, value)) text = localeString(value);
  } else if (name == "Colour") {
    readColour(colour, &child);
  } else if (name == "Scale") {
    readVector(scale, &child);
  } else if (name == "Anchor") {
    readVector(anchor, &child);
  } else if (name == "Rotation") {
    // Text without a leading number sets 0, which strtof returns then.
    if (readText(&child, value)) rotation = std::strtof(value.c_str(), nullptr);
  } else {
    return false;
  }
  return true;
}

Vector3 TextStyle::measure(const std::wstring& text) const {
  FontManager* fonts = FontManager::getSingleton();
  return fonts != nullptr ? fonts->measureText(font, text) : Vector3();
}

float TextStyle::drawnRotation(const Entity& entity) const {
  return entity.isHudElement() ? rotation : rotation + activeCameraRotation();
}

void TextStyle::setAlpha(float alpha) { colour.a = alphaByte(alpha); }

void TextStyle::onSetText(void* data) {
  const Event& event = eventRecord(data);
  // The font goes first: setText lays out at once and would otherwise work with the old one.
  if (const auto* name = event.pointer<const std::string>(Event::DATA2)) font = localeFont(*name);
  if (const auto* utf8 = event.pointer<const std::string>(Event::DATA1)) setText(*utf8);
}

void TextStyle::onSetAlpha(void* data) { setAlpha(eventFloat(data)); }

// Can answer less than was set: 0.5 is stored as byte 127 and comes back as about 0.498.
void TextStyle::onGetAlpha(void* data) { answerFloat(data, colour.a / 255.0f); }

void TextStyle::onSetRotation(void* data) { rotation = eventFloat(data); }

void TextStyle::onGetRotation(void* data) { answerFloat(data, rotation); }

void TextStyle::onSetScaleY(void* data) {
  scale.y = eventFloat(data) * sizeFactor();
  relayout();
}

void TextStyle::onGetScale(void* data) {
  Event& event = eventRecord(data);
  if (auto* out = event.pointer<Vector3>(Event::DATA1)) {
    *out = scale * (1.0f / sizeFactor());
    // data1 keeps the asker's address; the marker tells that the vector behind it was filled.
    event.data2 = PARAM_GIVEN;
  }
}

void TextStyle::onSetRenderAlpha(void* data) { renderAlpha = eventFloat(data); }

void TextStyle::onSetFontScale(void* data) { fontScale = eventFloat(data); }

}  // namespace Vesk
