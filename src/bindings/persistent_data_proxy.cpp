/*
 * Compiles the save store's proxy text as a Lua chunk and calls it with three C functions, through
 * which the chunk reports back to the PersistentData singleton. Two of them forward three strings
 * through a shared helper, the third forwards a count. Each looks the store up when it is called,
 * and does nothing after its argument checks if there is none.
 */
#include "bindings/persistent_data_proxy.h"

#include <lua.hpp>

#include <cstddef>
#include <new>
#include <string_view>

#include "core/numeric.h"
#include "services/persistent_data.h"

namespace Vesk::ScriptApi {

namespace {

// The view points into Lua's own string, so it is valid only while the argument stays on the
// stack. Taking the length from Lua keeps zero bytes inside the text.
std::string_view textAt(lua_State* state, int index) {
  size_t length = 0;
  const char* text = luaL_checklstring(state, index, &length);
  return std::string_view(text, length);
}

// Calls the store with the call's three text arguments (scene, key and
// one more); a full heap raises Lua's memory error once out of the catch.
template <typename Call>
int callWithTexts(lua_State* state, Call call) {
  const std::string_view scene = textAt(state, 1);
  const std::string_view key = textAt(state, 2);
  const std::string_view text = textAt(state, 3);
  PersistentData* store = PersistentData::getSingleton();
  if (store == nullptr) return 0;
  bool outOfMemory = false;
  try {
    call(*store, scene, key, text);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // Raised here because a longjmp out of the handler would skip the release of the caught
  // exception.
  if (outOfMemory) return luaL_error(state, "not enough memory");
  return 0;
}

// warn(scene, key, what): PersistentData::warnAboutTable.
int warnAboutTable(lua_State* state) {
  return callWithTexts(state, [](PersistentData& store, std::string_view scene, std::string_view key,
                                 std::string_view what) { store.warnAboutTable(scene, key, what); });
}

// tableNotReadBack(scene, key, problem): PersistentData::tableNotReadBack.
int tableNotReadBack(lua_State* state) {
  return callWithTexts(state, [](PersistentData& store, std::string_view scene, std::string_view key,
                                 std::string_view problem) { store.tableNotReadBack(scene, key, problem); });
}

// tablesQueued(count): PersistentData::tablesQueued.
int tablesQueued(lua_State* state) {
  const lua_Number count = luaL_checknumber(state, 1);
  // A plain cast of a negative or oversized number to size_t would be undefined.
  if (PersistentData* store = PersistentData::getSingleton()) store->tablesQueued(truncateClamped<std::size_t>(count));
  return 0;
}

}  // namespace

int runPersistentDataProxy(lua_State* state) {
  const std::string_view text = PersistentData::proxyText();
  if (luaL_loadbuffer(state, text.data(), text.size(), "persistence") != 0) return lua_error(state);
  // The push order is the chunk's argument order. The chunk already lies below them on the stack.
  lua_pushcfunction(state, warnAboutTable);
  lua_pushcfunction(state, tableNotReadBack);
  lua_pushcfunction(state, tablesQueued);
  lua_call(state, 3, 0);
  return 0;
}

}  // namespace Vesk::ScriptApi
