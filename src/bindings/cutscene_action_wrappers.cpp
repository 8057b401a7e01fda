/*
 * Lets a script's delete free an action only if isEngineOwned is false, and readies a child
 * element for tolua's push.
 */
#include "bindings/cutscene_action_wrappers.h"

#include "core/log.h"
#include "cutscene/script_objects.h"

namespace Vesk::ScriptApi {

void releaseFromScript(CutsceneAction* action) {
  if (action == nullptr) return;
  if (action->isEngineOwned()) {
    log(LOG_WARNING, "CutsceneAction %s: delete refused, the cutscene system owns it\n", action->getName().c_str());
    detachScriptObject(action);
    return;
  }
  delete action;
}

CutsceneElement* getChild(CutsceneAction* self, lua_State* state, const std::string& name) {
  CutsceneElement* child = self->getChild(name);
  // Must come before the return, as the generated caller pushes the element next; a null child is
  // passed on unchecked.
  prepareBasePush(state, child);
  return child;
}

}  // namespace Vesk::ScriptApi
