/*
 * Hands scripts the last clicked entity, accepting a const manager as self; tolua_pushusertype
 * turns a null pointer into nil.
 */
#include "bindings/event_listener_manager_wrappers.h"

#include <tolua++.h>

#include "services/script_objects.h"

int tolua_get_Vesk__EventListenerManager_lastClickedEntity_ptr(lua_State* state) {
  const auto* self = static_cast<const Vesk::EventListenerManager*>(Vesk::ScriptApi::checkedSelf(
      state, "const Vesk::EventListenerManager", "invalid 'self' in accessing variable 'lastClickedEntity'"));
  tolua_pushusertype(state, self->getLastClickedEntity(), "Vesk::Entity");
  return 1;
}
