// Hand-written part of the action unit (cutscene_action.pkg): "delete" and
// the collector of an action go through releaseFromScript, which refuses an
// action that the manager loaded or that a thread runs (the script object is
// only detached). Included only by the generated unit.
#pragma once

#include <tolua++.h>

#include "cutscene/action.h"
#include "cutscene/cutscene.h"
#include "cutscene/element.h"

#undef Mtolua_delete
#define Mtolua_delete(EXP) ::Vesk::ScriptApi::releaseFromScript(EXP)

namespace Vesk::ScriptApi {

// A script's own action is deleted (its children stay); one the engine owns
// is refused with a warning.
void releaseFromScript(CutsceneAction* action);

}  // namespace Vesk::ScriptApi
