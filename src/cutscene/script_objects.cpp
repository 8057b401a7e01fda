/*
 * Hands the address to the Lua manager for detaching; the null test covers objects that outlive
 * it.
 */
#include "cutscene/script_objects.h"

#include "services/lua_manager.h"

namespace Vesk {

void detachScriptObject(const void* object) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(object);
}

}  // namespace Vesk
