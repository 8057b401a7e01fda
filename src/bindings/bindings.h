// The script API units. Each registers its classes into a Lua state (the
// module "Vesk" and its class tables) and returns 1; running one again in the
// same state redoes the same registrations and changes nothing. Owners call
// theirs on every new state: the Lua manager its own before "onLuaLoaded",
// the others from their "onLuaLoaded" handlers, in the order the owners were
// created. This header needs no Lua headers.
#pragma once

struct lua_State;

int registerLuaManagerBindings(lua_State* state);
