#include "bindings/event_listener_manager_wrappers.h"

#include <tolua++.h>

int tolua_get_Vesk__EventListenerManager_lastClickedEntity_ptr(lua_State* state) {
  // No type test, as for every property; the class table or a detached
  // manager reads as no self.
  const auto* self = static_cast<const Vesk::EventListenerManager*>(tolua_tousertype(state, 1, nullptr));
  if (self == nullptr) tolua_error(state, "invalid 'self' in accessing variable 'lastClickedEntity'", nullptr);
  tolua_pushusertype(state, self->getLastClickedEntity(), "Vesk::Entity");
  return 1;
}
