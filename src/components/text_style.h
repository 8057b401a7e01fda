// What the "Text" and "TextBox" components share: the style of their text
// (font, scale, font scale, anchor, rotation, colour, render alpha), the
// scene-file children that set it, and the handlers of the events that
// change or answer it. Each component names these handlers in its own
// handler table; the text and its layout stay the component's, reached
// through setText and relayout. Main thread only.
#pragma once

#include <string>

#include "core/colour.h"
#include "core/vector3.h"
#include "world/component.h"

namespace Vesk {

class TextStyle : public Component {
 public:
  // Borrowed views of the style, valid while the component lives.
  const std::string& getFont() const { return font; }
  const Vector3& getScale() const { return scale; }
  const Vector3& getAnchor() const { return anchor; }
  const Colour& getColour() const { return colour; }
  float getFontScale() const { return fontScale; }
  float getRotation() const { return rotation; }
  float getRenderAlpha() const { return renderAlpha; }
  // The colour's alpha byte from 0 to 1 (truncated, clamped; NaN gives 0).
  void setAlpha(float alpha);

  // Replaces the text (UTF-8) and lays it out anew.
  virtual void setText(const std::string& utf8) = 0;

  // Handlers. Floats travel in the low half of data1, texts and vectors as
  // pointers; answers are given with PARAM_GIVEN.
  void onSetText(void* data);  // data1 text, data2 font (std::string*); a font alone is not laid out
  void onSetAlpha(void* data);  // 0 to 1
  void onGetAlpha(void* data);
  void onSetRotation(void* data);  // degrees
  void onGetRotation(void* data);
  void onSetScaleY(void* data);  // in points
  void onGetScale(void* data);   // Vector3* to fill, in points
  void onSetRenderAlpha(void* data);
  void onSetFontScale(void* data);  // not laid out

 protected:
  // Font: the locale's font for "conduit_itc"; scale (1, 1, 1) times the size
  // factor of the screen.
  TextStyle();
  ~TextStyle() override = default;

  // Places the text again after a change of scale; the text is kept as it
  // is (a text box's lines are not broken again).
  virtual void relayout() = 0;

  // Reads one child: "Font" (the locale's font for it), "String" and "Locale"
  // (its localised text) into text, the later of the two winning, "Colour",
  // "Scale" (in points), "Anchor", "Rotation". A child without text leaves
  // its target alone. False for any other child.
  bool readStyleChild(const TiXmlElement& child, std::string& text);
  // The text's size in the font, scale not applied; zero without a font
  // manager.
  Vector3 measure(const std::wstring& text) const;
  // The rotation to draw with: a world entity's text also turns with the
  // world camera.
  float drawnRotation(const Entity& entity) const;

  // 0.5 or 0.25 where fonts load in their "_2x" or "_4x" size, else 1: the
  // factor from points to the scale used for drawing.
  static float sizeFactor();

  std::string font;
  Vector3 scale;
  float fontScale = 1.0f;
  Vector3 anchor;
  float rotation = 0.0f;
  Colour colour;
  float renderAlpha = 1.0f;
};

}  // namespace Vesk
