#include "bindings/script_pushes.h"

#include <tolua++.h>

#include "bindings/script_objects.h"

namespace Vesk::ScriptApi {

namespace {

// Where the protected push leaves its value for the wrapper's stack (a
// protected call keeps none of its results).
char pushedKey;

struct Push {
  void (*push)(lua_State* state, const Push& job);
  const void* value;
  const char* type;
  bool owned;
};

int pushAndKeep(lua_State* state) {
  const Push& job = *static_cast<const Push*>(lua_touserdata(state, 1));
  lua_pushlightuserdata(state, &pushedKey);
  job.push(state, job);
  lua_rawset(state, LUA_REGISTRYINDEX);
  return 0;
}

// Runs the job protected and moves its one value onto the stack: neither
// fetching it nor clearing the key allocates (the key is there, even for nil,
// until the table next grows).
bool pushProtected(lua_State* state, const Push& job) {
  if (lua_cpcall(state, pushAndKeep, const_cast<Push*>(&job)) != 0) return false;
  lua_pushlightuserdata(state, &pushedKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(state, &pushedKey);
  lua_pushnil(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
  return true;
}

}  // namespace

bool pushText(lua_State* state, const std::string& text) {
  return pushProtected(state, {[](lua_State* inner, const Push& job) {
                                 const auto& value = *static_cast<const std::string*>(job.value);
                                 lua_pushlstring(inner, value.data(), value.size());
                               },
                               &text, nullptr, false});
}

bool pushText(lua_State* state, const char* text) {
  if (text == nullptr) {
    lua_pushnil(state);
    return true;
  }
  return pushProtected(state, {[](lua_State* inner, const Push& job) {
                                 lua_pushstring(inner, static_cast<const char*>(job.value));
                               },
                               text, nullptr, false});
}

bool pushObject(lua_State* state, void* object, const char* type) {
  return pushProtected(state, {[](lua_State* inner, const Push& job) {
                                 tolua_pushusertype(inner, const_cast<void*>(job.value), job.type);
                               },
                               object, type, false});
}

bool pushMadeObject(lua_State* state, void* object, const char* type, bool owned) {
  const bool pushed = pushProtected(state, {[](lua_State* inner, const Push& job) {
                                              tolua_pushusertype(inner, const_cast<void*>(job.value), job.type);
                                              markMadeByScript(inner);
                                              if (job.owned) tolua_register_gc(inner, lua_gettop(inner));
                                            },
                                            object, type, owned});
  // A userdata may have been made before the failure: it must not keep the
  // object the caller frees.
  if (!pushed) detachObject(detachThreadOf(state), object);
  return pushed;
}

}  // namespace Vesk::ScriptApi
