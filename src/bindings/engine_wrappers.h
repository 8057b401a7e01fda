// Hand-written parts of the engine unit (engine.pkg): the moonSynced getter
// (the engine names it isMoonSynced) and getLanguage, which scripts call on a
// const engine while the engine settles an empty "language" setting on the
// way. Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "components/particle_system_component.h"
#include "core/vector3.h"
#include "engine/engine.h"

#define TOLUA_DISABLE_tolua_get_Vesk__Engine_moonSynced
int tolua_get_Vesk__Engine_moonSynced(lua_State* state);

namespace Vesk::ScriptApi {

std::string getLanguage(const Engine* self);

}  // namespace Vesk::ScriptApi
