// Hand-written parts of the engine unit (engine.pkg): the getters of the
// read-only properties that the engine keeps behind accessors. Included only
// by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include "engine/engine.h"

#define TOLUA_DISABLE_tolua_get_Vesk__Engine_sceneName
int tolua_get_Vesk__Engine_sceneName(lua_State* state);
#define TOLUA_DISABLE_tolua_get_Vesk__Engine_lastSceneName
int tolua_get_Vesk__Engine_lastSceneName(lua_State* state);
