#include "services/script_objects.h"

#include <tolua++.h>

namespace Vesk::ScriptApi {

namespace {

// Registry keys of our own tables: addresses, so that finding them needs no
// string (and so no allocation).
char madeByScriptKey;  // weak-keyed set of the userdata constructors made
char viewsKey;         // weak-keyed: view -> its object
char viewsOfKey;       // weak-keyed: object -> {view = true}
// The set of every userdata box tolua made (boxes as keys: the common one
// and those of the class trees), and tolua's table of what Lua owns.
char boxesKey;
char ownedKey;
char detachThreadKey;

void pushNewWeakKeyedTable(lua_State* state) {
  lua_newtable(state);
  lua_newtable(state);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
}

// registry[key] pushed: nil when missing.
void pushOwnTable(lua_State* state, char* key) {
  lua_pushlightuserdata(state, key);
  lua_rawget(state, LUA_REGISTRYINDEX);
}

// registry[key], a table with weak keys (made when missing), pushed.
void pushWeakKeyedTable(lua_State* state, char* key) {
  pushOwnTable(state, key);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  pushNewWeakKeyedTable(state);
  lua_pushlightuserdata(state, key);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// table[key] = nil for the table at index and the key on top (popped); a key
// that is absent is left so, since adding a key may allocate.
void removeKey(lua_State* state, int table) {
  lua_pushvalue(state, -1);
  lua_rawget(state, table);
  const bool present = !lua_isnil(state, -1);
  lua_pop(state, 1);
  if (present) {
    lua_pushnil(state);
    lua_rawset(state, table);
  } else {
    lua_pop(state, 1);
  }
}

// Makes registry[key] the table at the top (popped) unless it is set.
void keepOwnTable(lua_State* state, char* key) {
  pushOwnTable(state, key);
  const bool set = !lua_isnil(state, -1);
  lua_pop(state, 1);
  if (set) return lua_pop(state, 1);
  lua_pushlightuserdata(state, key);
  lua_insert(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Adds the box in field "tolua_ubox" of the table at the top (if any) to the
// set of boxes at index boxes.
void noteBoxOf(lua_State* state, int boxes) {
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

void detachViewsOf(lua_State* state, int objectIndex);

// Takes the userdata at the top of the stack out of every box that holds it
// under address. No allocation.
void unboxUserdata(lua_State* state, void* address) {
  const int userdata = lua_gettop(state);
  pushOwnTable(state, &boxesKey);
  if (lua_istable(state, -1)) {
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
      lua_pop(state, 1);
      lua_pushlightuserdata(state, address);
      lua_rawget(state, -2);
      const bool boxed = lua_rawequal(state, -1, userdata) != 0;
      lua_pop(state, 1);
      if (boxed) {
        lua_pushlightuserdata(state, address);
        lua_pushnil(state);
        lua_rawset(state, -3);
      }
    }
  }
  lua_settop(state, userdata);
}

// Nulls the userdata at the top of the stack (and the views of its object)
// and takes it out of its box. No allocation.
void detachUserdata(lua_State* state) {
  auto* slot = static_cast<void**>(lua_touserdata(state, -1));
  if (slot == nullptr || *slot == nullptr) return;
  void* address = *slot;
  detachViewsOf(state, lua_gettop(state));
  *slot = nullptr;
  unboxUserdata(state, address);
}

// Detaches every view registered for the object userdata at objectIndex.
void detachViewsOf(lua_State* state, int objectIndex) {
  pushOwnTable(state, &viewsOfKey);
  if (lua_istable(state, -1)) {
    const int viewsOf = lua_gettop(state);
    lua_pushvalue(state, objectIndex);
    lua_rawget(state, viewsOf);
    if (lua_istable(state, -1)) {
      lua_pushvalue(state, objectIndex);
      removeKey(state, viewsOf);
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
  const bool boxed = !lua_isnil(state, -1);
  if (void** slot = static_cast<void**>(lua_touserdata(state, -1))) {
    detachViewsOf(state, lua_gettop(state));
    *slot = nullptr;
  }
  lua_pop(state, 1);
  if (!boxed) return;
  lua_pushlightuserdata(state, const_cast<void*>(object));
  lua_pushnil(state);
  lua_rawset(state, -3);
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

void* checkedSelf(lua_State* state, const char* type, const char* text) {
  tolua_Error error{};
  const bool typed = tolua_isusertype(state, 1, type, 0, &error) != 0;
  if (!typed && !lua_isnone(state, 1) && !lua_istable(state, 1)) {
    const char* given = objectTypeName(state, 1);
    lua_pushfstring(state, "%s (%s expected, got %s)", text, type, given != nullptr ? given : luaL_typename(state, 1));
    lua_error(state);
  }
  void* self = typed ? tolua_tousertype(state, 1, nullptr) : nullptr;
  if (self == nullptr) {
    lua_pushstring(state, text);
    lua_error(state);
  }
  return self;
}

void detachObject(lua_State* state, const void* object) {
  const int base = lua_gettop(state);
  pushOwnTable(state, &ownedKey);
  if (lua_istable(state, -1)) {
    lua_pushlightuserdata(state, const_cast<void*>(object));
    removeKey(state, lua_gettop(state) - 1);
  }
  lua_pop(state, 1);
  pushOwnTable(state, &boxesKey);
  if (lua_istable(state, -1)) {
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
      lua_pop(state, 1);
      detachFromBox(state, object);  // the box is the key, on top
    }
  }
  lua_settop(state, base);
}

lua_State* newDetachThread(lua_State* state) {
  lua_State* thread = lua_newthread(state);
  lua_pushlightuserdata(state, &detachThreadKey);
  lua_insert(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
  return thread;
}

lua_State* detachThreadOf(lua_State* state) {
  pushOwnTable(state, &detachThreadKey);
  lua_State* thread = lua_tothread(state, -1);
  lua_pop(state, 1);
  return thread != nullptr ? thread : state;
}

void registerClass(lua_State* state, const char* luaName, const char* name, const char* base,
                   lua_CFunction collector) {
  tolua_cclass(state, luaName, name, base, collector);
  const int top = lua_gettop(state);
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
  keepOwnTable(state, &ownedKey);
  pushOwnTable(state, &boxesKey);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushlightuserdata(state, &boxesKey);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
  }
  const int boxes = lua_gettop(state);
  lua_getfield(state, LUA_REGISTRYINDEX, "tolua_ubox");
  if (lua_istable(state, -1)) {
    lua_pushboolean(state, 1);
    lua_rawset(state, boxes);
  } else {
    lua_pop(state, 1);
  }
  // A class's box is made, or replaced by its base's, only here.
  luaL_getmetatable(state, name);
  noteBoxOf(state, boxes);
  lua_pushfstring(state, "const %s", name);
  lua_rawget(state, LUA_REGISTRYINDEX);
  noteBoxOf(state, boxes);
  lua_settop(state, top);
}

const char* objectTypeName(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(void*)) return nullptr;
  if (!lua_getmetatable(state, index)) return nullptr;
  lua_rawget(state, LUA_REGISTRYINDEX);
  const char* name = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
  lua_pop(state, 1);  // the registry keeps the name
  return name;
}

bool isMadeByScript(lua_State* state, int index) {
  pushOwnTable(state, &madeByScriptKey);
  bool made = false;
  if (lua_istable(state, -1)) {
    lua_pushvalue(state, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    lua_rawget(state, -2);
    made = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  return made;
}

void checkCollected(lua_State* state, const char* type) {
  tolua_Error error{};
  const char* given = objectTypeName(state, 1);
  if (given == nullptr || !tolua_isusertype(state, 1, type, 0, &error)) {
    luaL_error(state, "'.collector' of %s: argument #1 is a %s", type, given != nullptr ? given : luaL_typename(state, 1));
  }
}

void detachCollected(lua_State* state, int index, const void* object) {
  if (object == nullptr || *static_cast<void**>(lua_touserdata(state, index)) != object) return;
  lua_pushvalue(state, index);
  detachUserdata(state);
  lua_pop(state, 1);
}

void markMadeByScript(lua_State* state) {
  pushWeakKeyedTable(state, &madeByScriptKey);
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
  pushWeakKeyedTable(state, &viewsKey);
  lua_pushvalue(state, view);
  lua_pushvalue(state, 1);
  lua_rawset(state, -3);
  pushWeakKeyedTable(state, &viewsOfKey);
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

}  // namespace Vesk::ScriptApi
