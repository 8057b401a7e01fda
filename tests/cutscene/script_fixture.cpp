/*
 * Runs Lua text for the tests and turns the outcome into a std::string, so results and errors
 * compare as plain text. Both helpers note the stack height, let loadAndCall do the running, and
 * restore that height at the end. The engine fixture starts the managers in turn, connects the
 * unit registration and only then resets the Lua state; its destructor goes backwards.
 */
#include "script_fixture.h"

#include "drivers/platform_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"

namespace {

// Loads and runs the chunk named "snippet"; on failure leaves the error text,
// without its "snippet:<line>: " position, on the stack.
int loadAndCall(lua_State* state, const std::string& code, int results) {
  // The "=" makes Lua use the chunk name as it stands in positions. Either failing call leaves one
  // error value on top.
  if (luaL_loadbuffer(state, code.data(), code.size(), "=snippet") != 0 || lua_pcall(state, 0, results, 0) != 0) {
    std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(not a string)";
    const std::string prefix = "snippet:";
    if (text.compare(0, prefix.size(), prefix) == 0) {
      // In "snippet:1: boom" the ": " is found at index 9, so 11 characters go and "boom" remains.
      const size_t end = text.find(": ", prefix.size());
      if (end != std::string::npos) text.erase(0, end + 2);
    }
    lua_pop(state, 1);
    lua_pushstring(state, text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

std::string runSnippet(lua_State* state, const std::string& code) {
  const int base = lua_gettop(state);
  std::string error;
  if (loadAndCall(state, code, 0) != 0) error = lua_tostring(state, -1);
  lua_settop(state, base);
  return error;
}

std::string evalSnippet(lua_State* state, const std::string& expressions) {
  const int base = lua_gettop(state);
  std::string out;
  if (loadAndCall(state, "return " + expressions, LUA_MULTRET) != 0) {
    out = std::string("error: ") + lua_tostring(state, -1);
  } else {
    // Each round pops its tostring result, so the top is back at the last result whenever the
    // bound is read.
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

ScriptTest::ScriptTest() : state(luaL_newstate()) { luaL_openlibs(state); }

ScriptTest::~ScriptTest() { lua_close(state); }

void EngineScriptTest::EngineStandIn::onLuaLoaded(void* /*data*/) {
  Vesk::LuaManager::getSingleton()->registerUnit("engine");
}

EngineScriptTest::EngineScriptTest() {
  Vesk::DriverPlatform::initialise();
  setPlatformMs(1000);
  Vesk::EventManager::initialise();
  Vesk::TimeManager::initialise();
  Vesk::LuaManager::initialise();
  engine.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onLuaLoaded"), &engine,
                            &EngineStandIn::onLuaLoaded);
  Vesk::LuaManager::getSingleton()->resetState();
}

EngineScriptTest::~EngineScriptTest() {
  // Disconnected while the event manager that handed out the signal still exists.
  engine.connection.disconnect();
  Vesk::LuaManager::shutdown();
  Vesk::TimeManager::shutdown();
  Vesk::EventManager::shutdown();
  Vesk::DriverPlatform::shutdown();
}

lua_State* EngineScriptTest::state() const { return Vesk::LuaManager::getSingleton()->getState(); }
