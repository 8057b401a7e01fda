#include "bindings/library_guards.h"

#include <tolua++.h>

#include <string_view>

#include "core/log.h"
#include "cutscene/action.h"
#include "cutscene/animation_element.h"
#include "cutscene/element.h"
#include "cutscene/movement.h"
#include "cutscene/sound_element.h"
#include "cutscene/text_element.h"
#include "cutscene/tween_elements.h"
#include "services/lua_manager.h"
#include "services/script_objects.h"

namespace Vesk::ScriptApi {

namespace {

// The bound classes that scripts may hold under a base class's type (the
// engine hands out elements and actions so): what such an object really is
// comes from its C++ type. Each kind converts an object of its class to its
// family's root, and tests whether a root object is one of its class.
struct Kind {
  const char* name;
  int family;
  const void* (*toRoot)(void* object);
  bool (*holds)(const void* root);
};

template <typename Root, typename T>
Kind kind(const char* name, int family) {
  return {name, family, [](void* object) -> const void* { return static_cast<const Root*>(static_cast<T*>(object)); },
          [](const void* root) { return dynamic_cast<const T*>(static_cast<const Root*>(root)) != nullptr; }};
}

enum Family { kElements, kActions };

const Kind kKinds[] = {
    kind<CutsceneElement, CutsceneElement>("Vesk::CutsceneElement", kElements),
    kind<CutsceneElement, CutsceneAlpha>("Vesk::CutsceneAlpha", kElements),
    kind<CutsceneElement, CutsceneAnimation>("Vesk::CutsceneAnimation", kElements),
    kind<CutsceneElement, CutsceneColour>("Vesk::CutsceneColour", kElements),
    kind<CutsceneElement, CutsceneMovement>("Vesk::CutsceneMovement", kElements),
    kind<CutsceneElement, CutsceneMovementSpline>("Vesk::CutsceneMovementSpline", kElements),
    kind<CutsceneElement, CutsceneRotate>("Vesk::CutsceneRotate", kElements),
    kind<CutsceneElement, CutsceneScale>("Vesk::CutsceneScale", kElements),
    kind<CutsceneElement, CutsceneSound>("Vesk::CutsceneSound", kElements),
    kind<CutsceneElement, CutsceneText>("Vesk::CutsceneText", kElements),
    kind<CutsceneAction, CutsceneAction>("Vesk::CutsceneAction", kActions),
    kind<CutsceneAction, ActionInstance>("Vesk::ActionInstance", kActions),
};

const Kind* kindNamed(std::string_view name) {
  for (const Kind& k : kKinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

std::string_view withoutConst(const char* name) {
  std::string_view view(name);
  if (view.starts_with("const ")) view.remove_prefix(6);
  return view;
}

// Whether the object, of script type from, really is a target: the same
// class, a base in tolua's class tree, or (for the kinds above) a class of its
// C++ type. Whether the type is const changes nothing.
bool objectIs(lua_State* state, void* object, const char* from, const char* target) {
  const std::string_view fromName = withoutConst(from);
  const std::string_view targetName = withoutConst(target);
  if (fromName == targetName) return true;
  // tolua keeps the bases of a class by its metatable.
  const int top = lua_gettop(state);
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_super");
  lua_pushlstring(state, fromName.data(), fromName.size());
  lua_rawget(state, LUA_REGISTRYINDEX);
  bool base = false;
  if (lua_istable(state, top + 1) && lua_istable(state, top + 2)) {
    lua_rawget(state, top + 1);
    if (lua_istable(state, -1)) {
      lua_pushlstring(state, targetName.data(), targetName.size());
      lua_rawget(state, -2);
      base = lua_toboolean(state, -1) != 0;
    }
  }
  lua_settop(state, top);
  if (base) return true;
  const Kind* fromKind = kindNamed(fromName);
  const Kind* targetKind = kindNamed(targetName);
  return fromKind != nullptr && targetKind != nullptr && fromKind->family == targetKind->family &&
         targetKind->holds(fromKind->toRoot(object));
}

// tolua.cast(object, type): the object's one userdata, of that type from now
// on (a type it derives from already changes nothing); nil for nil, a
// detached object or an unknown type. Raises for anything that is no script
// object, and for a type the object is not.
int castObject(lua_State* state) {
  const char* type = lua_tostring(state, 2);
  if (lua_isnil(state, 1)) {
    lua_pushnil(state);
    return 1;
  }
  const char* from = objectTypeName(state, 1);
  if (from == nullptr) return luaL_error(state, "tolua.cast: argument #1 is a %s, not a script object", luaL_typename(state, 1));
  void* object = *static_cast<void**>(lua_touserdata(state, 1));
  luaL_getmetatable(state, type != nullptr ? type : "");
  const bool known = lua_istable(state, -1);
  lua_pop(state, 1);
  if (object == nullptr || !known) {
    lua_pushnil(state);
    return 1;
  }
  if (!objectIs(state, object, from, type)) return luaL_error(state, "tolua.cast: this %s is not a %s", from, type);
  LuaManager::shareObjectWithType(state, object, type);
  tolua_pushusertype(state, object, type);
  return 1;
}

// Calls tolua's own function (upvalue 1) with the arguments as they are.
int callLibrary(lua_State* state) {
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
  return lua_gettop(state);
}

// tolua.takeownership for objects a script made with a constructor; refused
// with a warning for any other object (the engine owns it), and false for
// anything that is no script object.
int takeOwnership(lua_State* state) {
  const char* type = objectTypeName(state, 1);
  if (type == nullptr) {
    lua_pushboolean(state, 0);
    return 1;
  }
  if (*static_cast<void**>(lua_touserdata(state, 1)) != nullptr && !isMadeByScript(state, 1)) {
    log(LOG_WARNING, "tolua.takeownership: refused, the engine owns this %s\n", type);
    lua_pushboolean(state, 0);
    return 1;
  }
  return callLibrary(state);
}

// tolua.releaseownership: false for anything that is no script object.
int releaseOwnership(lua_State* state) {
  if (objectTypeName(state, 1) == nullptr) {
    lua_pushboolean(state, 0);
    return 1;
  }
  return callLibrary(state);
}

// tolua.inherit(table, object).
int inherit(lua_State* state) {
  if (!lua_istable(state, 1) || objectTypeName(state, 2) == nullptr) {
    return luaL_error(state, "tolua.inherit: a table and a script object expected, got a %s and a %s",
                      luaL_typename(state, 1), luaL_typename(state, 2));
  }
  lua_settop(state, 2);
  return callLibrary(state);
}

// tolua.setpeer(object, table or nil).
int setPeer(lua_State* state) {
  if (objectTypeName(state, 1) == nullptr || !(lua_istable(state, 2) || lua_isnoneornil(state, 2))) {
    return luaL_error(state, "tolua.setpeer: a script object and a table or nil expected, got a %s and a %s",
                      luaL_typename(state, 1), luaL_typename(state, 2));
  }
  lua_settop(state, 2);
  return callLibrary(state);
}

// debug.setmetatable(value, metatable) as Lua's own (upvalue 1) does, except
// where it would retype a script object: a script object's metatable is its
// type (a vector given an entity's would pass every entity check), and a
// class's metatable makes any value it is given pass for an object of the
// class (a file handle read as an entity). Both raise.
int setMetatable(lua_State* state) {
  if (const char* type = objectTypeName(state, 1)) {
    return luaL_error(state, "debug.setmetatable: the metatable of a script object (a %s) cannot be changed", type);
  }
  if (lua_istable(state, 2)) {
    lua_pushvalue(state, 2);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_type(state, -1) == LUA_TSTRING) {
      return luaL_error(state, "debug.setmetatable: the metatable of %s is for its script objects only",
                        lua_tostring(state, -1));
    }
    lua_pop(state, 1);
  }
  return callLibrary(state);
}

// Every class's "__gc": tolua's own (upvalue 1) for a script object, after
// which a userdata whose object it freed is detached (a script may call it
// while still holding the object).
int collect(lua_State* state) {
  if (objectTypeName(state, 1) == nullptr) {
    return luaL_error(state, "__gc: argument #1 is a %s, not a script object", luaL_typename(state, 1));
  }
  void* object = *static_cast<void**>(lua_touserdata(state, 1));
  lua_settop(state, 1);
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
  lua_pushlightuserdata(state, object);
  lua_rawget(state, 2);
  const bool owned = object != nullptr && !lua_isnil(state, -1);
  lua_settop(state, 2);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_pushvalue(state, 1);
  lua_call(state, 1, 0);
  lua_pushlightuserdata(state, object);
  lua_rawget(state, 2);
  if (owned && lua_isnil(state, -1)) detachCollected(state, 1, object);
  return 0;
}

void replaceField(lua_State* state, const char* name, lua_CFunction guard) {
  lua_getfield(state, -1, name);
  lua_pushcclosure(state, guard, 1);
  lua_setfield(state, -2, name);
}

}  // namespace

void guardLibrary(lua_State* state) {
  const int top = lua_gettop(state);
  lua_getglobal(state, "tolua");
  if (lua_istable(state, -1)) {
    lua_pushcfunction(state, castObject);
    lua_setfield(state, -2, "cast");
    replaceField(state, "takeownership", takeOwnership);
    replaceField(state, "releaseownership", releaseOwnership);
    replaceField(state, "inherit", inherit);
    replaceField(state, "setpeer", setPeer);
  }
  lua_getglobal(state, "debug");
  if (lua_istable(state, -1)) replaceField(state, "setmetatable", setMetatable);
  // The "__gc" tolua gives every class metatable it makes from now on, and
  // the one of every metatable made so far.
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc_event");
  const int original = lua_gettop(state);
  if (lua_isfunction(state, original)) {
    lua_pushvalue(state, original);
    lua_pushcclosure(state, collect, 1);
    const int guarded = lua_gettop(state);
    lua_pushvalue(state, guarded);
    lua_setfield(state, LUA_REGISTRYINDEX, "tolua_gc_event");
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
      if (lua_istable(state, -1)) {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, -2);
        const bool tolua = lua_rawequal(state, -1, original) != 0;
        lua_pop(state, 1);
        if (tolua) {
          lua_pushliteral(state, "__gc");
          lua_pushvalue(state, guarded);
          lua_rawset(state, -3);
        }
      }
      lua_pop(state, 1);
    }
  }
  lua_settop(state, top);
}

}  // namespace Vesk::ScriptApi
