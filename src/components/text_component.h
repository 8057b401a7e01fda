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

#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

// Where the children of a "Text" or "TextBox" element go.
struct TextChildTargets {
  std::string& font;
  // UTF-8, as the element gives it.
  std::string& text;
  Colour& colour;
  Vector3& scale;
  Vector3& anchor;
  float& rotation;
};

// Reads one child: "Font" (the locale's font for it), "String", "Locale"
// (its localised text; of the two the later wins), "Colour", "Scale",
// "Anchor", "Rotation". A child without text leaves its target alone. False
// for any other child.
bool readTextChild(const TiXmlElement& child, const TextChildTargets& into);

class ComponentText : public Component {
 public:
  // Font: the locale's font for "conduit_itc"; scale (1, 1, 1) times the size
  // factor of the screen.
  ComponentText();
  void setEntity(Entity* entity) override;
  ~ComponentText() override = default;
  // The children readTextChild reads, in document order. The scale is read
  // in points, then multiplied by the size factor; then the text is set.
  void load(const TiXmlElement& element) override;

  // Replaces the text and lays it out anew.
  void setText(const std::string& utf8);
  // offset = -(measured size x anchor) x scale, snapped on screens of scale
  // factor 1 (the font scale is not applied).
  void updateLayout();

  // Borrowed views of the component's state, valid while it lives.
  const std::wstring& getText() const { return text; }
  const std::string& getFont() const { return font; }
  const Vector3& getScale() const { return scale; }
  const Vector3& getAnchor() const { return anchor; }
  const Vector3& getOffset() const { return offset; }
  const Colour& getColour() const { return colour; }
  float getFontScale() const { return fontScale; }
  float getRotation() const { return rotation; }
  float getRenderAlpha() const { return renderAlpha; }
  // The colour's alpha byte from 0 to 1 (truncated, clamped; NaN gives 0).
  void setAlpha(float alpha);

  // Handlers; each event's words are described where they are connected.
  void onOverlayRenderText(void* data);
  void onSetText(void* data);
  void onGetText(void* data);
  void onSetAlpha(void* data);
  void onGetAlpha(void* data);
  void onSetRotation(void* data);
  void onGetRotation(void* data);
  void onSetScale(void* data);
  void onSetScaleX(void* data);
  void onSetScaleY(void* data);
  void onGetScale(void* data);
  void onSetRenderAlpha(void* data);
  void onSetFontScale(void* data);
  void onGetAnchor(void* data);
  void onSetAnchor(void* data);
  void onGetTextComponent(void* data);

 private:
  std::wstring text;
  std::string font;
  Vector3 scale;
  float fontScale = 1.0f;
  Vector3 anchor;
  Vector3 offset;
  float rotation = 0.0f;
  Colour colour;
  float renderAlpha = 1.0f;
  std::array<TConnection<ComponentText>, 16> connections;
};

// Registers ComponentText under "Text"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentText(ComponentFactoryTable& table);

}  // namespace Vesk
