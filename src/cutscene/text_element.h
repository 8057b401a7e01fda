// The "Text" element kind: it sets the font and the text of the subject's
// text component once, when its delay has passed or at the latest when its
// action completes.
#pragma once

#include <string>

#include "cutscene/element.h"

namespace Vesk {

struct TextSettings : CutsceneElement::Settings {
  std::string font;
  std::string text;
};

class CutsceneText : public CutsceneElementOf<TextSettings> {
 public:
  using Settings = TextSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // "font", "text", and "locale" (the localised text of that key, which
  // wins over "text"), then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setFont(const std::string& font) { getWritableSettings().font = font; }
  const std::string& getFont() const { return getSettings().font; }
  void setText(const std::string& text) { getWritableSettings().text = text; }
  const std::string& getText() const { return getSettings().text; }
};

class CutsceneText::Instance : public ElementInstanceOf<TextSettings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  void sendActions() override;
  void finish() override;

 private:
  // An empty font or text is not sent.
  void send();

  bool sent = false;
};

}  // namespace Vesk
