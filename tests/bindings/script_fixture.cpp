/*
 * Opens one Lua state per test object, closes it with the object and runs snippets in it. Both
 * helpers compile the text, call it under lua_pcall and then cut the stack back to the height they
 * found, so calls can follow one another and share the globals that earlier snippets left.
 */
#include "script_fixture.h"

ScriptTest::ScriptTest() : state(luaL_newstate()) { luaL_openlibs(state); }

ScriptTest::~ScriptTest() { lua_close(state); }

std::string ScriptTest::run(const std::string& code) {
  const int base = lua_gettop(state);
  std::string error;
  if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
    const char* text = lua_tostring(state, -1);
    error = text != nullptr ? text : "(not a string)";
  }
  lua_settop(state, base);
  return error;
}

std::string ScriptTest::eval(const std::string& expressions) {
  const int base = lua_gettop(state);
  std::string out;
  const std::string code = "return " + expressions;
  if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
    const char* text = lua_tostring(state, -1);
    out = std::string("error: ") + (text != nullptr ? text : "(not a string)");
  } else {
    // Each converted string is popped before the bound is read again, so lua_gettop stays at the
    // last result.
    for (int i = base + 1; i <= lua_gettop(state); ++i) {
      lua_getglobal(state, "tostring");
      lua_pushvalue(state, i);
      lua_call(state, 1, 1);
      if (!out.empty()) out += ", ";
      out += lua_tostring(state, -1);
      lua_pop(state, 1);
    }
  }
  lua_settop(state, base);
  return out;
}
