// Hand-written parts of the thread unit (cutscene_thread.pkg): "delete" and
// the collector of a thread go through releaseFromScript, which refuses a
// thread that the cutscene manager holds (the script object is only
// detached, so the manager's thread is never deleted twice); and the boxed
// count of getActiveElementCount, allocated as tolua's default collector
// frees it (the generated code would box it with new). Included only by the
// generated unit.
#pragma once

#include <tolua++.h>

#include <cstddef>

#include "cutscene/action.h"
#include "cutscene/thread.h"

#define TOLUA_DISABLE_tolua_vesk_cutscene_thread_Vesk_CutsceneThread_getActiveElementCount00
int tolua_vesk_cutscene_thread_Vesk_CutsceneThread_getActiveElementCount00(lua_State* state);

#undef Mtolua_delete
#define Mtolua_delete(EXP) ::Vesk::ScriptApi::releaseFromScript(EXP)

namespace Vesk::ScriptApi {

// A script's own thread is destroyed (after the walks on its stack); one of
// the manager's is refused with a warning.
void releaseFromScript(CutsceneThread* thread);
// Only the generated collector of the boxed count names it; that collector is
// never registered (the count is no class).
inline void releaseFromScript(std::size_t* count) { delete count; }

}  // namespace Vesk::ScriptApi
