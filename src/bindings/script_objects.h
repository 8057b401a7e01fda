// The life of script objects beside tolua's own bookkeeping: detaching the
// userdata of an object that is gone (its pointer becomes null, so a later
// call raises "invalid 'self' ..."), the mark of objects a script made with a
// constructor (the only ones tolua.takeownership hands to the collector), and
// views that keep the object they look into alive. Every function here may
// raise a Lua error (memory): the engine calls them inside a protected call.
#pragma once

#include <lua.hpp>

namespace Vesk::ScriptApi {

// Nulls every userdata of the object in the state and forgets that Lua owns it.
// Looks in each userdata box once (the common one and one per class tree, as
// noted by registerClass): the cost does not grow with the state's registry.
void detachObject(lua_State* state, const void* object);
// The same for an object that scripts only see as that type (a cheaper
// search: the boxes of that type and its const variant, and the common one).
void detachObject(lua_State* state, const void* object, const char* type);

// tolua_cclass, then notes the class's userdata box for detachObject. The
// prelude routes the generated units' class registrations here (only those
// make boxes).
void registerClass(lua_State* state, const char* luaName, const char* name, const char* base,
                   lua_CFunction collector);

// Marks the object userdata at the top of the stack as made by a script.
void markMadeByScript(lua_State* state);

// Keeps the object userdata at ownerIndex alive as long as the view userdata
// at viewIndex lives.
void keepAlive(lua_State* state, int viewIndex, int ownerIndex);

// Replaces tolua.takeownership in the state (once, after the library is
// open) with one that refuses, with a warning, objects no script made.
void guardOwnership(lua_State* state);

}  // namespace Vesk::ScriptApi
