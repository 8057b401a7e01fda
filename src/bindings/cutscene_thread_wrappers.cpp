#include "bindings/cutscene_thread_wrappers.h"

#include "cutscene/script_objects.h"
#include "engine/log.h"

namespace Vesk::ScriptApi {

void releaseFromScript(CutsceneThread* thread) {
  if (thread == nullptr) return;
  if (thread->isManaged()) {
    log(LOG_WARNING, "CutsceneThread %s: delete refused, the cutscene manager owns it\n", thread->getName().c_str());
    detachScriptObject(thread);
    return;
  }
  thread->destroy();
}

}  // namespace Vesk::ScriptApi
