// The "Text" component: one line of bitmap-font text beside its entity,
// drawn in the overlay text pass ("onOverlayRenderText"); a world entity's
// text is placed at its screen position and turned with the world camera.
// The text comes from the scene file ("String" or "Locale"), or from
// "onSetText"; it arrives as UTF-8 and is kept as code points. Where fonts
// load in their "_2x" or "_4x" size the scale is multiplied by 0.5 or 0.25, so
// text keeps its size in points. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/text_style.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentText : public TextStyle {
 public:
  void setEntity(Entity* entity) override;
  ~ComponentText() override = default;
  // The style's children, in document order. The scale is read in points,
  // then multiplied by the size factor; then the text is set.
  void load(const TiXmlElement& element) override;

  // Replaces the text and lays it out anew.
  void setText(const std::string& utf8) override;
  // offset = -(measured size x anchor) x scale, snapped on screens of scale
  // factor 1 (the font scale is not applied).
  void updateLayout();

  // Borrowed views of the component's state, valid while it lives.
  const std::wstring& getText() const { return text; }
  const Vector3& getOffset() const { return offset; }

  // Handlers beside the style's; each event's words are described where they
  // are connected.
  void onOverlayRenderText(void* data);
  void onGetText(void* data);
  void onSetScale(void* data);
  void onSetScaleX(void* data);
  void onGetAnchor(void* data);
  void onSetAnchor(void* data);
  void onGetTextComponent(void* data);

 private:
  void relayout() override { updateLayout(); }

  std::wstring text;
  Vector3 offset;
  std::array<TConnection<ComponentText>, 16> connections;
};

// Registers ComponentText under "Text"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentText(ComponentFactoryTable& table);

}  // namespace Vesk
