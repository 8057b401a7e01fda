// Hand-written parts of the cutscene manager's unit (cutscene.pkg): the load
// form that names an empty document, the creator-entry hand-over (the manager
// owns an entry it is given), and getElement, which hands out an element as
// the base element class. Included by the generated units of the manager and
// the action.
#pragma once

#include <string>

#include "cutscene/cutscene.h"
#include "cutscene/element.h"

struct lua_State;

namespace Vesk::ScriptApi {

// Loads an empty document named by the text: no file is read, no action
// added. True.
bool load(Cutscene* self, const std::string& name);
// A null entry gives false.
bool addFactory(Cutscene* self, Cutscene::ElementFactory* entry, bool replace);
// The element, made ready to be pushed as "Vesk::CutsceneElement".
CutsceneElement* getElement(Cutscene* self, lua_State* state, const std::string& name);

// tolua keeps one box of userdata by pointer for each class tree, and each
// element kind whose script base is the bare "CutsceneElement" (a type with
// no box of its own) has a box apart from "Vesk::CutsceneElement". So that
// scripts see one object with one type, an element's userdata in such a box
// moves to the base class's box before the element is pushed as the base
// class; the push then retypes it for every reference, its published field
// included.
void prepareBasePush(lua_State* state, const CutsceneElement* element);

}  // namespace Vesk::ScriptApi
