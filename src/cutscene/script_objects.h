// Cutscene objects that scripts can hold (the manager, actions, threads,
// elements, instances, and the vectors and colours inside settings records)
// detach their script object when they are deleted, so a script that kept one
// gets "invalid 'self' ..." instead of reaching freed memory.
#pragma once

namespace Vesk {

// No effect without a Lua manager or when no script holds the object.
void detachScriptObject(const void* object);

}  // namespace Vesk
