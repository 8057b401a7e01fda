// What scripts reach of tolua's own library, made safe to call with any
// arguments: tolua.cast retypes an object only to a type it really is,
// tolua.takeownership hands to Lua's collector only objects a script made,
// tolua.inherit and tolua.setpeer check their arguments, and every class's
// "__gc" checks its argument and detaches what it freed. Lua's
// debug.setmetatable retypes no script object. Valid calls do what tolua's
// and Lua's own functions do. Installed once per state, right after the library
// is opened (the first unit's registration): later metatables take their
// "__gc" from the registry entry replaced here.
#pragma once

#include <lua.hpp>

namespace Vesk::ScriptApi {

// May raise (memory): call it inside a protected call.
void guardLibrary(lua_State* state);

}  // namespace Vesk::ScriptApi
