// Hand-written part of the touch-routing unit (event_listener_manager.pkg):
// the getter of lastClickedEntity, which the manager keeps as a weak
// reference (nil once that entity is destroyed), replacing the generated one.
// Included only by the generated unit.
#pragma once

#include <lua.hpp>

#include "world/entity.h"
#include "world/event_listener_manager.h"

#define TOLUA_DISABLE_tolua_get_Vesk__EventListenerManager_lastClickedEntity_ptr
int tolua_get_Vesk__EventListenerManager_lastClickedEntity_ptr(lua_State* state);
