/*
 * Fits the cutscene manager's calls to what tolua can pass: raw pointers, nil and text.
 */
#include "bindings/cutscene_wrappers.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <memory>

#include "engine/lua_manager.h"

namespace Vesk::ScriptApi {

bool load(Cutscene* self, const std::string& name) {
  // This constructor only stores the name; reading the file would take a LoadFile call.
  const TiXmlDocument document(name);
  return self->load(document);
}

bool load(Cutscene* self, const TiXmlDocument* document) { return document == nullptr || self->load(*document); }

bool addFactory(Cutscene* self, Cutscene::ElementFactory* entry, bool replace) {
  // Ownership leaves the caller even when the result is false, so the entry must not be used or
  // deleted afterwards.
  return self->addFactory(std::unique_ptr<Cutscene::ElementFactory>(entry), replace);
}

CutsceneElement* getElement(Cutscene* self, lua_State* state, const std::string& name) {
  CutsceneElement* element = self->getElement(name);
  prepareBasePush(state, element);
  return element;
}

void prepareBasePush(lua_State* state, const CutsceneElement* element) {
  LuaManager::shareObjectWithType(state, element, "Vesk::CutsceneElement");
}

}  // namespace Vesk::ScriptApi
