// The "TextBox" component: bitmap-font text broken into lines and stacked
// beside its entity, drawn in the overlay text pass like the "Text"
// component. Lines break at spaces by the box's width or, for Japanese text,
// at the separators ";" and "~" (see text_layout.h). The width is kept in text
// units: the width in points divided by scale.x where fonts load in a larger
// size. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "components/text_style.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentTextBox : public TextStyle {
 public:
  static constexpr float kDefaultWidth = 100.0f;  // points

  void setEntity(Entity* entity) override;
  ~ComponentTextBox() override = default;
  // The style's children, plus "Width" (points), in document order; then as
  // the "Text" component's.
  void load(const TiXmlElement& element) override;

  // Breaks the text (UTF-8) into lines and lays them out.
  void setText(const std::string& utf8) override;
  // Places each line's top-left relative to the entity; lines are not broken
  // again.
  void layoutLines();

  // Borrowed views, valid while the component lives.
  const std::vector<std::wstring>& getLines() const { return lines; }
  const std::vector<Vector3>& getLineOffsets() const { return lineOffsets; }
  float getWidth() const { return width; }
  float getLineSpacing() const { return lineSpacing; }

  // Handlers beside the style's.
  void onOverlayRenderText(void* data);
  void onSetScale(void* data);
  void onSetScaleX(void* data);
  void onGetTextBox(void* data);
  void onSetTextWidth(void* data);
  void onGetTextWidth(void* data);

 private:
  void relayout() override { layoutLines(); }
  // The new scale.x (times the size factor), keeping the width in points.
  void setScaleX(float scaledX);
  // The width in points as the box keeps it.
  float widthInTextUnits(float points) const;

  std::vector<std::wstring> lines;
  std::vector<Vector3> lineOffsets;
  float width = kDefaultWidth;
  float lineSpacing = 0.0f;
  std::array<TConnection<ComponentTextBox>, 15> connections;
};

// Registers ComponentTextBox under "TextBox"; 1 when added, 0 when the name
// was taken.
int32_t registerComponentTextBox(ComponentFactoryTable& table);

}  // namespace Vesk
