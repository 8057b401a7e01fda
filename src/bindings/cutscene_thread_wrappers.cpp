/*
 * Gives the thread unit a delete that asks isManaged first, and a getter that hands its count to
 * Lua as a boxed userdata instead of a plain number.
 */
#include "bindings/cutscene_thread_wrappers.h"

#include <cstdlib>

#include "bindings/script_pushes.h"
#include "core/log.h"
#include "cutscene/script_objects.h"
#include "services/script_objects.h"

int tolua_vesk_cutscene_thread_Vesk_CutsceneThread_getActiveElementCount00(lua_State* state) {
  tolua_Error error;
  if (!tolua_isusertype(state, 1, "Vesk::CutsceneThread", 0, &error) || !tolua_isnoobj(state, 2, &error)) {
    tolua_error(state, "#ferror in function 'getActiveElementCount'.", &error);
    return 0;
  }
  const auto* self = static_cast<const Vesk::CutsceneThread*>(Vesk::ScriptApi::checkedSelf(
      state, "Vesk::CutsceneThread", "invalid 'self' in function 'getActiveElementCount'"));
  // A local dies on return, so Lua gets a heap copy of it.
  std::size_t count = self->getActiveElementCount();
  // tolua's own collector frees it (the type has none of its own).
  void* copy = tolua_copy(state, &count, sizeof count);
  // On failure Lua has not taken the copy, so it is freed here before lua_error, which does not
  // return.
  if (!Vesk::ScriptApi::pushMadeObject(state, copy, "std::size_t", true)) {
    std::free(copy);
    return lua_error(state);
  }
  return 1;
}

namespace Vesk::ScriptApi {

void releaseFromScript(CutsceneThread* thread) {
  if (thread == nullptr) return;
  if (thread->isManaged()) {
    log(LOG_WARNING, "CutsceneThread %s: delete refused, the cutscene manager owns it\n", thread->getName().c_str());
    detachScriptObject(thread);
    return;
  }
  // Only a thread the manager does not hold gets here, so no second owner is left with the
  // pointer.
  thread->destroy();
}

}  // namespace Vesk::ScriptApi
