// Hand-written parts of the cutscene manager's unit (cutscene.pkg): the load
// forms (one names an empty document, the other takes nil for a document),
// the creator-entry hand-over (the manager owns an entry it is given), and
// getElement, which hands out an element as the base element class.
// Included by the generated units of the manager and the action.
#pragma once

#include <string>

#include "cutscene/cutscene.h"
#include "cutscene/element.h"

class TiXmlDocument;
struct lua_State;

namespace Vesk::ScriptApi {

// Loads an empty document named by the text: no file is read, no action
// added. True.
bool load(Cutscene* self, const std::string& name);
// Loads the document's actions; nil reads nothing. True.
bool load(Cutscene* self, const TiXmlDocument* document);
// A null entry gives false.
bool addFactory(Cutscene* self, Cutscene::ElementFactory* entry, bool replace);
// The element, made ready to be pushed as "Vesk::CutsceneElement".
CutsceneElement* getElement(Cutscene* self, lua_State* state, const std::string& name);

// Makes the element's one userdata, wherever tolua keeps it, the one that a
// push as "Vesk::CutsceneElement" finds (LuaManager::shareObjectWithType):
// the push then retypes it for every reference, its published field included.
void prepareBasePush(lua_State* state, const CutsceneElement* element);

}  // namespace Vesk::ScriptApi
