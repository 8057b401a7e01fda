// Included first by every script API package (after tolua++.h, before any
// generated wrapper). It reroutes the generated number and text conversions
// through script_values.h, so every unit keeps the 32-bit border: numbers are
// read and pushed through float, integers truncate with defined results, and
// numbers passed where a text is expected become "%.14g" of their float.
// Only generated units include this header.
#pragma once

#include <tolua++.h>

#include <string>

#include "bindings/script_values.h"

namespace Vesk::ScriptApi {

inline const char* toTextOr(lua_State* state, int index, const char* fallback) {
  return lua_gettop(state) < std::abs(index) ? fallback : toText(state, index);
}

inline const char* toCppText(lua_State* state, int index, const char* fallback) {
  const char* text = toTextOr(state, index, fallback);
  return text != nullptr ? text : "";
}

}  // namespace Vesk::ScriptApi

#define tolua_pushnumber(state, value) ::Vesk::ScriptApi::pushNumber(state, value)
#define tolua_tonumber(state, index, fallback) ::Vesk::ScriptApi::toNumber(state, index, fallback)
#define tolua_tostring(state, index, fallback) ::Vesk::ScriptApi::toTextOr(state, index, fallback)
#define tolua_tocppstring(state, index, fallback) ::Vesk::ScriptApi::toCppText(state, index, fallback)
