/*
 * Breaks a text into lines, works out where each line sits relative to the entity, and draws them
 * one by one in the overlay text pass. setText does the breaking and then calls layoutLines, which
 * fills lineOffsets in step with lines; the render handler only reads both. Scale changes run
 * layoutLines alone, so the breaks stay as they were. A new width is merely stored and shows at
 * the next setText.
 */
#include "components/text_box_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "components/font_manager.h"
#include "components/handler_table.h"
#include "components/text_layout.h"
#include "components/text_services.h"
#include "components/utf8.h"
#include "core/event.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Own entity's signals unless global; the words as for the "Text" component.
constexpr Handler<ComponentTextBox> kHandlers[] = {
    {"onOverlayRenderText", true, &ComponentTextBox::onOverlayRenderText},
    {"onSetText", false, &ComponentTextBox::onSetText},
    {"onSetAlpha", false, &ComponentTextBox::onSetAlpha},
    {"onGetAlpha", false, &ComponentTextBox::onGetAlpha},
    {"onSetRotation", false, &ComponentTextBox::onSetRotation},
    {"onGetRotation", false, &ComponentTextBox::onGetRotation},
    {"onSetScale", false, &ComponentTextBox::onSetScale},
    {"onSetScaleX", false, &ComponentTextBox::onSetScaleX},
    {"onSetScaleY", false, &ComponentTextBox::onSetScaleY},
    {"onGetScale", false, &ComponentTextBox::onGetScale},
    {"onSetRenderAlpha", false, &ComponentTextBox::onSetRenderAlpha},
    {"onSetFontScale", false, &ComponentTextBox::onSetFontScale},
    {"onGetTextBox", false, &ComponentTextBox::onGetTextBox},
    {"onSetTextWidth", false, &ComponentTextBox::onSetTextWidth},  // float, points
    {"onGetTextWidth", false, &ComponentTextBox::onGetTextWidth},  // text units
};

// Japanese blocks of fewer lines sit centred where this many would.
constexpr float kJapaneseBlockLines = 4.0f;

}  // namespace

void ComponentTextBox::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentTextBox::load(const TiXmlElement& element) {
  scale = Vector3(1.0f);
  float points = kDefaultWidth;
  std::string raw;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    std::string value;
    if (!readStyleChild(*child, raw) && std::string_view(child->Value()) == "Width" && readText(child, value)) {
      points = std::strtof(value.c_str(), nullptr);
    }
  }
  scale.scale(sizeFactor());
  width = widthInTextUnits(points);
  setText(raw);
}

// With a size factor of 1 the points are kept as they are, even when scale.x is not 1.
float ComponentTextBox::widthInTextUnits(float points) const {
  return sizeFactor() != 1.0f ? points / divisorOrOne(scale.x) : points;
}

void ComponentTextBox::setText(const std::string& utf8) {
  const std::wstring text = utf8ToWide(utf8);
  const Vector3 measured = measure(text) * fontScale;
  // The font scale enters twice here, since measured already includes it; layoutLines divides one
  // of them out again. With a font scale of 1, a scale of 1 and a measured height of 20 this gives
  // 17, and layoutLines steps by 19.
  lineSpacing = fontScale * measured.y * scale.y - 3.0f;
  if (!isJapaneseText()) {
    FontManager* fonts = FontManager::getSingleton();
    const BitmapFont* loaded = fonts != nullptr ? fonts->getFont(font) : nullptr;
    // Without a loaded font each character counts as zero wide.
    lines = breakAtSpaces(text, width, fontScale,
                          [loaded](wchar_t character) { return loaded != nullptr ? loaded->advanceOf(character) : 0.0f; });
  } else {
    const bool anchoredLeft = anchor.x == 0.0f;
    if (anchoredLeft) lineSpacing += 2.0f;
    lines = splitJapaneseLines(text, anchoredLeft);
  }
  layoutLines();
}

void ComponentTextBox::layoutLines() {
  const float step = lineSpacing / divisorOrOne(fontScale) + 2.0f;
  float along = 0.0f;
  // Two Japanese lines start (4 - 2) / 2 = 1 step down; four or more start at the top. Blocks
  // anchored at the left are not moved.
  if (isJapaneseText() && anchor.x != 0.0f) {
    along = step * std::max(0.0f, (kJapaneseBlockLines - static_cast<float>(lines.size())) / 2.0f);
  }
  lineOffsets.clear();
  for (const std::wstring& line : lines) {
    // Each line is anchored by its own width, so an anchor.x of 0.5 centres every line separately.
    // The running distance is added before snapping but is itself never rounded, so rounding
    // errors don't add up down the block.
    const Vector3 measured = measure(line);
    const Vector3 offset(-(measured.x * anchor.x) * scale.x, -(measured.y * anchor.y) * scale.y + along,
                         -(measured.z * anchor.z) * scale.z);
    lineOffsets.push_back(snapToPoints(offset));
    along += step;
  }
}

void ComponentTextBox::onOverlayRenderText(void*) {
  const Entity* entity = getEntity();
  FontManager* fonts = FontManager::getSingleton();
  if (entity == nullptr || fonts == nullptr || renderAlpha == 0.0f) return;
  const float angle = drawnRotation(*entity);
  const Vector3 base = entity->getScreenPosition();
  const Colour drawn = withRenderAlpha(colour, renderAlpha);
  const Vector3 drawnScale = scale * fontScale;
  for (std::size_t i = 0; i < lines.size() && i < lineOffsets.size(); ++i) {
    // The negated offset leads from the line's corner back to the entity, so the whole block turns
    // about one point instead of each line about its own corner.
    Vector3 pivot = lineOffsets[i];
    pivot.negate();
    fonts->drawText(font, lines[i], snapToPoints(base + lineOffsets[i]), drawnScale, drawn, pivot, angle);
  }
}

void ComponentTextBox::setScaleX(float scaledX) {
  // scale.x times width is the width in points and must not change: going from scale.x 0.5 to 1
  // turns 200 units into 100. The old scale.x is needed, so this comes before the assignment.
  if (sizeFactor() != 1.0f) width = scale.x * width / divisorOrOne(scaledX);
  scale.x = scaledX;
}

void ComponentTextBox::onSetScale(void* data) {
  if (const auto* value = eventRecord(data).pointer<const Vector3>(Event::DATA1)) {
    const Vector3 scaled = *value * sizeFactor();
    // Must run before scale is overwritten, because it converts the width from the old scale.x.
    setScaleX(scaled.x);
    scale = scaled;
    layoutLines();
  }
}

void ComponentTextBox::onSetScaleX(void* data) {
  setScaleX(eventFloat(data) * sizeFactor());
  layoutLines();
}

void ComponentTextBox::onGetTextBox(void* data) { eventRecord(data).answer(this); }

void ComponentTextBox::onSetTextWidth(void* data) { width = widthInTextUnits(eventFloat(data)); }

void ComponentTextBox::onGetTextWidth(void* data) { answerFloat(data, width); }

int32_t registerComponentTextBox(ComponentFactoryTable& table) {
  return registerType<ComponentTextBox>(table, "TextBox");
}

}  // namespace Vesk
