// Pushes that come back instead of raising. A push into a full heap raises
// Lua's "not enough memory", a longjmp that would skip the destructor of any
// C++ string or copy alive in the wrapper, and leak what a wrapper made for
// Lua but had not handed over yet. Each push here runs protected: on success
// the value is on the stack and the result is true; on failure the stack
// holds the error instead and the result is false, so the wrapper leaves the
// scopes of its C++ values and then raises the error (lua_error). The
// generated wrappers push this way (generator.lua), hand-written ones too.
#pragma once

#include <lua.hpp>

#include <string>

namespace Vesk::ScriptApi {

bool pushText(lua_State* state, const std::string& text);
// nil for null.
bool pushText(lua_State* state, const char* text);
// tolua_pushusertype: the object borrowed (nil for null).
bool pushObject(lua_State* state, void* object, const char* type);
// The object a script made, pushed marked as the script's own
// (markMadeByScript) and, when owned, given to Lua's collector. On failure the
// object is detached again and left to the caller to free.
bool pushMadeObject(lua_State* state, void* object, const char* type, bool owned);

// A new object made by a constructor: pushed as pushMadeObject does, deleted
// when the push fails.
template <typename T>
bool pushNewObject(lua_State* state, T* object, const char* type, bool owned) {
  if (pushMadeObject(state, object, type, owned)) return true;
  delete object;
  return false;
}

// A copy of a value result, owned by Lua.
template <typename T>
bool pushCopy(lua_State* state, const T& value, const char* type) {
  return pushNewObject(state, new T(value), type, true);
}

}  // namespace Vesk::ScriptApi
