// Included first by every script API package (after tolua++.h, before any
// generated wrapper). It reroutes the generated number and text conversions
// through script_values.h, so every unit keeps the 32-bit border: numbers are
// read and pushed through float, integers truncate with defined results, and
// numbers passed where a text is expected become "%.14g" of their float.
// A class parameter taken by reference or by value accepts nil in the
// overload check (generator.lua); the chosen wrapper refuses a nil or
// detached object there with refuseNullObject, so no null is dereferenced.
// A property setter of a class type refuses both in its check. Objects that
// constructors make are marked as the script's own (see generator.lua). Class
// registrations note each class's userdata box (script_objects.h). Pushes
// that may raise while the wrapper holds a C++ string or a new object come
// back with the error instead (script_pushes.h, generator.lua). Only
// generated units include this header.
#pragma once

#include <tolua++.h>

#include <string>

#include "bindings/script_pushes.h"
#include "services/script_objects.h"
#include "services/script_values.h"

namespace Vesk::ScriptApi {

inline const char* toTextOr(lua_State* state, int index, const char* fallback) {
  return lua_gettop(state) < std::abs(index) ? fallback : toText(state, index);
}

// A string object takes the whole Lua string, bytes 0 included; nil gives
// the empty string.
inline std::string toCppText(lua_State* state, int index, const char* fallback) {
  if (lua_gettop(state) < std::abs(index)) return fallback != nullptr ? fallback : "";
  if (toText(state, index) == nullptr) return std::string();
  size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  return std::string(text, length);
}

}  // namespace Vesk::ScriptApi

#define tolua_cclass(state, luaName, name, base, collector) \
  ::Vesk::ScriptApi::registerClass(state, luaName, name, base, collector)
#define tolua_isvaluenil(state, index, error) ::Vesk::ScriptApi::isNilOrDetached(state, index, error)
#define tolua_pushnumber(state, value) ::Vesk::ScriptApi::pushNumber(state, value)
#define tolua_tonumber(state, index, fallback) ::Vesk::ScriptApi::toNumber(state, index, fallback)
#define tolua_tostring(state, index, fallback) ::Vesk::ScriptApi::toTextOr(state, index, fallback)
#define tolua_tocppstring(state, index, fallback) ::Vesk::ScriptApi::toCppText(state, index, fallback)
