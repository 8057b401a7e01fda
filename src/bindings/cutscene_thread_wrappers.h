// Hand-written part of the thread unit (cutscene_thread.pkg): "delete" and
// the collector of a thread go through releaseFromScript, which refuses a
// thread that the cutscene manager holds (the script object is only
// detached, so the manager's thread is never deleted twice). Included only by
// the generated unit.
#pragma once

#include <tolua++.h>

#include <cstddef>

#include "cutscene/action.h"
#include "cutscene/thread.h"

#undef Mtolua_delete
#define Mtolua_delete(EXP) ::Vesk::ScriptApi::releaseFromScript(EXP)

namespace Vesk::ScriptApi {

// A script's own thread is destroyed (after the walks on its stack); one of
// the manager's is refused with a warning.
void releaseFromScript(CutsceneThread* thread);
// The boxed count of getActiveElementCount.
inline void releaseFromScript(std::size_t* count) { delete count; }

}  // namespace Vesk::ScriptApi
