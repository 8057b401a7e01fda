// Hand-written parts of the action unit (cutscene_action.pkg): "delete" and
// the collector of an action go through releaseFromScript, which refuses an
// action that the manager loaded or that a thread runs (the script object is
// only detached); and getChild, which hands out an element as the base
// element class (see prepareBasePush). Included only by the generated unit.
#pragma once

#include <tolua++.h>

#include <string>

#include "bindings/cutscene_wrappers.h"
#include "cutscene/action.h"
#include "cutscene/cutscene.h"
#include "cutscene/element.h"

#undef Mtolua_delete
#define Mtolua_delete(EXP) ::Vesk::ScriptApi::releaseFromScript(EXP)

namespace Vesk::ScriptApi {

// A script's own action is deleted (its children stay); one the engine owns
// is refused with a warning.
void releaseFromScript(CutsceneAction* action);
// The child, made ready to be pushed as "Vesk::CutsceneElement".
CutsceneElement* getChild(CutsceneAction* self, lua_State* state, const std::string& name);

}  // namespace Vesk::ScriptApi
