/*
 * Loads a font and a text and passes them to the subject through the entity adapter once per
 * instance; sendActions and finish share the sent flag for this.
 */
#include "cutscene/text_element.h"

#include <tinyxml.h>

#include "cutscene/entity_adapter.h"
#include "world/xml_values.h"

namespace Vesk {

bool CutsceneText::load(const TiXmlElement& element, CutsceneChainContext* context) {
  Settings& settings = getWritableSettings();
  readAttribute(&element, "font", settings.font);
  readAttribute(&element, "text", settings.text);
  std::string key;
  // Looked up once, here: the settings keep the resulting text, not the key.
  if (readAttribute(&element, "locale", key)) settings.text = getAdapter()->getLocaleString(key);
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneText::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this, getShare());
}

void CutsceneText::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneText"); }

void CutsceneText::Instance::sendActions() {
  if (!sent && isActive()) send();
}

void CutsceneText::Instance::finish() {
  // Covers an action that completes before the delay has passed.
  if (!sent) send();
}

void CutsceneText::Instance::send() {
  // Set even when both strings are empty, so the send is not tried again.
  sent = true;
  const Settings& settings = getSettings();
  if (!settings.font.empty()) getAdapter()->setFont(getSubject(), settings.font);
  if (!settings.text.empty()) getAdapter()->setText(getSubject(), settings.text);
}

}  // namespace Vesk
