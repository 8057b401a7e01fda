#include "services/script_objects.h"

#include <tolua++.h>

#include <cstdint>

#include "core/log.h"

namespace Vesk::ScriptApi {

namespace {

constexpr const char* kMadeByScript = "vesk_made_by_script";
constexpr const char* kViews = "vesk_views";         // view -> its object
constexpr const char* kViewsOf = "vesk_views_of";    // object -> {view = true}
// The set of the class trees' userdata boxes (boxes as keys), and the count of
// class registrations it was made at.
constexpr const char* kBoxes = "vesk_boxes";
constexpr const char* kBoxesMadeAt = "vesk_boxes_made_at";

void pushNewWeakKeyedTable(lua_State* state) {
  lua_newtable(state);
  lua_newtable(state);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
}

// registry[name], a table with weak keys (made when missing), pushed.
void pushWeakKeyedTable(lua_State* state, const char* name) {
  lua_getfield(state, LUA_REGISTRYINDEX, name);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  pushNewWeakKeyedTable(state);
  lua_pushvalue(state, -1);
  lua_setfield(state, LUA_REGISTRYINDEX, name);
}

void detachViewsOf(lua_State* state, int objectIndex);

// Nulls the userdata at the top of the stack (and the views of its object)
// and takes it out of the box it is found in (its class tree's, else the
// common one).
void detachUserdata(lua_State* state) {
  auto* slot = static_cast<void**>(lua_touserdata(state, -1));
  if (slot == nullptr || *slot == nullptr) return;
  void* address = *slot;
  detachViewsOf(state, lua_gettop(state));
  *slot = nullptr;
  if (lua_getmetatable(state, -1)) {
    lua_pushliteral(state, "tolua_ubox");
    lua_rawget(state, -2);
    if (!lua_istable(state, -1)) {
      lua_pop(state, 1);
      lua_getfield(state, LUA_REGISTRYINDEX, "tolua_ubox");
    }
    if (lua_istable(state, -1)) {
      lua_pushlightuserdata(state, address);
      lua_rawget(state, -2);
      const bool boxed = lua_rawequal(state, -1, -4) != 0;
      lua_pop(state, 1);
      if (boxed) {
        lua_pushlightuserdata(state, address);
        lua_pushnil(state);
        lua_rawset(state, -3);
      }
    }
    lua_pop(state, 2);
  }
}

// Detaches every view registered for the object userdata at objectIndex.
void detachViewsOf(lua_State* state, int objectIndex) {
  lua_getfield(state, LUA_REGISTRYINDEX, kViewsOf);
  if (lua_istable(state, -1)) {
    lua_pushvalue(state, objectIndex);
    lua_rawget(state, -2);
    if (lua_istable(state, -1)) {
      lua_pushvalue(state, objectIndex);
      lua_pushnil(state);
      lua_rawset(state, -4);
      lua_pushnil(state);
      while (lua_next(state, -2) != 0) {
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        detachUserdata(state);
        lua_pop(state, 1);
      }
    }
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
}

// Clears the object's entry in the tolua box table at the top of the stack
// and nulls the userdata it held, and the views registered for it.
void detachFromBox(lua_State* state, const void* object) {
  lua_pushlightuserdata(state, const_cast<void*>(object));
  lua_rawget(state, -2);
  if (void** slot = static_cast<void**>(lua_touserdata(state, -1))) {
    detachViewsOf(state, lua_gettop(state));
    *slot = nullptr;
  }
  lua_pop(state, 1);
  lua_pushlightuserdata(state, const_cast<void*>(object));
  lua_pushnil(state);
  lua_rawset(state, -3);
}

// Detaches the object from the box of the table at the top of the stack, if
// it has one.
void detachFromBoxOf(lua_State* state, const void* object) {
  if (lua_istable(state, -1)) {
    lua_pushliteral(state, "tolua_ubox");
    lua_rawget(state, -2);
    if (lua_istable(state, -1)) detachFromBox(state, object);
    lua_pop(state, 1);
  }
}

// tolua keeps the objects that Lua owns in "tolua_gc", the one userdata of
// each pointer in a box per class tree (in the class metatables, which live
// in the registry) and in a common one.
void forgetOwnershipAndCommonBox(lua_State* state, const void* object) {
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
  if (lua_istable(state, -1)) {
    lua_pushlightuserdata(state, const_cast<void*>(object));
    lua_pushnil(state);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_ubox");
  if (lua_istable(state, -1)) detachFromBox(state, object);
  lua_pop(state, 1);
}

// Class registrations in any state so far (main thread only).
uint64_t classRegistrations = 0;

// Pushes the set of the class trees' userdata boxes (boxes as keys): found in
// the class metatables, which live in the registry, and kept there until a
// class registers again (a registration may make a box).
void pushClassBoxes(lua_State* state) {
  lua_getfield(state, LUA_REGISTRYINDEX, kBoxesMadeAt);
  const bool current =
      lua_isnumber(state, -1) && lua_tonumber(state, -1) == static_cast<lua_Number>(classRegistrations);
  lua_pop(state, 1);
  lua_getfield(state, LUA_REGISTRYINDEX, kBoxes);
  if (current && lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  const int boxes = lua_gettop(state);
  lua_pushnil(state);
  while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
    if (lua_istable(state, -1)) {
      lua_pushliteral(state, "tolua_ubox");
      lua_rawget(state, -2);
      if (lua_istable(state, -1)) {
        lua_pushboolean(state, 1);
        lua_rawset(state, boxes);
      } else {
        lua_pop(state, 1);
      }
    }
    lua_pop(state, 1);
  }
  lua_pushvalue(state, boxes);
  lua_setfield(state, LUA_REGISTRYINDEX, kBoxes);
  lua_pushnumber(state, static_cast<lua_Number>(classRegistrations));
  lua_setfield(state, LUA_REGISTRYINDEX, kBoxesMadeAt);
}

// tolua.takeownership for objects a script made with a constructor; refused
// with a warning for any other object (the engine owns it).
int takeOwnership(lua_State* state) {
  if (lua_isuserdata(state, 1) && tolua_tousertype(state, 1, nullptr) != nullptr) {
    pushWeakKeyedTable(state, kMadeByScript);
    lua_pushvalue(state, 1);
    lua_rawget(state, -2);
    const bool made = lua_toboolean(state, -1) != 0;
    lua_pop(state, 2);
    if (!made) {
      tolua_typename(state, 1);
      log(LOG_WARNING, "tolua.takeownership: refused, the engine owns this %s\n", lua_tostring(state, -1));
      lua_pushboolean(state, 0);
      return 1;
    }
  }
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
  return lua_gettop(state);
}

}  // namespace

int isNilOrDetached(lua_State* state, int index, tolua_Error* error) {
  if (tolua_isvaluenil(state, index, error)) return 1;
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(void*)) return 0;
  if (*static_cast<void**>(lua_touserdata(state, index)) != nullptr) return 0;
  error->index = index;
  error->array = 0;
  error->type = "value";
  return 1;
}

void refuseNullObject(lua_State* state, int index, const char* type, const char* message) {
  if (lua_gettop(state) < index || tolua_tousertype(state, index, nullptr) != nullptr) return;
  tolua_Error error{};
  error.index = index;
  error.array = 0;
  error.type = type;
  tolua_error(state, message, &error);
}

void detachObject(lua_State* state, const void* object) {
  const int base = lua_gettop(state);
  forgetOwnershipAndCommonBox(state, object);
  pushClassBoxes(state);
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    lua_pop(state, 1);
    detachFromBox(state, object);  // the box is the key, on top
  }
  lua_settop(state, base);
}

void registerClass(lua_State* state, const char* luaName, const char* name, const char* base,
                   lua_CFunction collector) {
  tolua_cclass(state, luaName, name, base, collector);
  ++classRegistrations;
}

void detachObject(lua_State* state, const void* object, const char* type) {
  const int base = lua_gettop(state);
  forgetOwnershipAndCommonBox(state, object);
  luaL_getmetatable(state, type);
  detachFromBoxOf(state, object);
  lua_pushfstring(state, "const %s", type);
  lua_rawget(state, LUA_REGISTRYINDEX);
  detachFromBoxOf(state, object);
  lua_settop(state, base);
}

void markMadeByScript(lua_State* state) {
  pushWeakKeyedTable(state, kMadeByScript);
  lua_pushvalue(state, -2);
  lua_pushboolean(state, 1);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

bool releaseForCollector(lua_State* state, const void* object) {
  if (object == nullptr) return false;
  bool owned = false;
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
  if (lua_istable(state, -1)) {
    lua_pushlightuserdata(state, const_cast<void*>(object));
    lua_rawget(state, -2);
    owned = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (owned) {
      lua_pushlightuserdata(state, const_cast<void*>(object));
      lua_pushnil(state);
      lua_rawset(state, -3);
    }
  }
  lua_pop(state, 1);
  if (!owned) return false;
  lua_pushvalue(state, 1);
  detachUserdata(state);
  lua_pop(state, 1);
  return true;
}

void registerView(lua_State* state) {
  const int view = lua_gettop(state);
  if (lua_type(state, view) != LUA_TUSERDATA || lua_type(state, 1) != LUA_TUSERDATA) return;
  pushWeakKeyedTable(state, kViews);
  lua_pushvalue(state, view);
  lua_pushvalue(state, 1);
  lua_rawset(state, -3);
  pushWeakKeyedTable(state, kViewsOf);
  lua_pushvalue(state, 1);
  lua_rawget(state, -2);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    pushNewWeakKeyedTable(state);
    lua_pushvalue(state, 1);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);
  }
  lua_pushvalue(state, view);
  lua_pushboolean(state, 1);
  lua_rawset(state, -3);
  lua_settop(state, view);
}

void guardOwnership(lua_State* state) {
  lua_getglobal(state, "tolua");
  if (lua_istable(state, -1)) {
    lua_getfield(state, -1, "takeownership");
    lua_pushcclosure(state, takeOwnership, 1);
    lua_setfield(state, -2, "takeownership");
  }
  lua_pop(state, 1);
}

}  // namespace Vesk::ScriptApi
