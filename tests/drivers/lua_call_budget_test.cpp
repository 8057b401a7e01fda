// The Lua manager's call budget, measured on the work clock that the platform
// driver installs.
#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "drivers/platform_driver.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/host.h"
#include "services/lua_manager.h"
#include "services/lua_manager_fixture.h"

namespace {

using Vesk::LuaManager;

// The platform driver over a fake host whose clock only "wait(seconds)" moves,
// so a script's time is counted in the waits it makes.
class LuaCallBudgetTest : public LuaManagerTest {
 protected:
  LuaCallBudgetTest() {
    waiting = &host;
    Vesk::DriverPlatform::initialise();
    registerWait(state());
  }
  ~LuaCallBudgetTest() override {
    Vesk::DriverPlatform::shutdown();
    waiting = nullptr;
  }

  // A script that no budget stopped would loop for ever (its pcalls catch any
  // error raised here): the test ends the process instead.
  static void registerWait(lua_State* lua) {
    lua_register(lua, "wait", [](lua_State* inner) {
      waiting->advance(luaL_checknumber(inner, 1));
      if (waiting->now() > kNoBudgetStopped) {
        std::fputs("a script ran on past every time budget\n", stderr);
        std::_Exit(1);
      }
      return 0;
    });
  }
  static constexpr double kNoBudgetStopped = 1000.0;

  static inline Vesk::Platform::FakeHost* waiting = nullptr;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
};

TEST_F(LuaCallBudgetTest, ACallPastItsBudgetEndsWithAnErrorNamingItAndPlayGoesOn) {
  struct Case {
    const char* setup;  // run first, with time to spare
    std::function<void(LuaManager&)> call;
    const char* named;  // what the error names
  };
  const auto chunk = [](const char* code) { return [code](LuaManager& manager) { manager.executeString(code); }; };
  const auto function = [](const char* name) {
    return [name](LuaManager& manager) { manager.callFunction(name, ""); };
  };
  const Case cases[] = {
      {"", chunk("while true do wait(0.001) end"), "line"},
      {"function start() while true do wait(0.001) end end", function("start"), "start"},
      // A global lookup that never ends.
      {"setmetatable(_G, {__index = function() while true do wait(0.001) end end})", function("missing"),
       "missing"},
      // Loops that catch the error and go on: each is raised again.
      {"", chunk("while true do pcall(function() while true do wait(0.001) end end) end"), "line"},
      {"function spin() while true do wait(0.001) end end",
       chunk("while true do pcall(function() while true do pcall(spin) end end) end"), "line"},
      {"function spin() while true do wait(0.001) end end",
       chunk("while true do xpcall(spin, function() while true do wait(0.001) end end) end"), "line"},
      {"function spin() while true do wait(0.001) end end",
       chunk("local co = coroutine.wrap(function() while true do pcall(spin) end end) while true do pcall(co) end"),
       "line"},
      {"function spin() while true do wait(0.001) end end",
       chunk("local co = coroutine.create(function() while true do pcall(spin) end end) "
             "while true do coroutine.resume(co) end"),
       "line"},
      // A traceback of the script's own that never ends.
      {"function debug.traceback() while true do wait(0.001) end end", chunk("while true do wait(0.001) end"),
       "line"},
  };
  for (const Case& c : cases) {
    lua->resetState();
    registerWait(state());
    lua->executeString(c.setup);
    const double start = host.now();
    const std::string log = logged([&] { c.call(*lua); });
    const std::string expected = std::string("the call of \"") + c.named + "\" ran past its time budget of 10 s";
    EXPECT_NE(log.find(expected), std::string::npos) << c.setup << log;
    EXPECT_GE(host.now() - start, LuaManager::kDefaultCallBudget) << c.setup;
    EXPECT_LT(host.now() - start, LuaManager::kDefaultCallBudget + 1.0) << c.setup;

    // The next call has a budget of its own and runs to its end.
    lua->executeString("for i = 1, 9000 do wait(0.001) end after = 'done'");
    EXPECT_EQ(global("after"), "done") << c.setup;
  }
}

TEST_F(LuaCallBudgetTest, XpcallStillHandsErrorsToItsHandler) {
  lua->executeString(
      "a = table.concat({tostring(select(1, xpcall(function() return 1, 2 end, print))), "
      "select(2, xpcall(function() return 1, 2 end, print))}, ' ') "
      "b = table.concat({tostring(select(1, xpcall(function() error('x', 0) end, "
      "function(m) return 'handled ' .. m end))), select(2, xpcall(function() error('x', 0) end, "
      "function(m) return 'handled ' .. m end))}, ' ')");
  EXPECT_EQ(global("a"), "true 1 2");
  EXPECT_EQ(global("b"), "false handled x");
}

TEST_F(LuaCallBudgetTest, CallsMadeFromInsideACallShareItsBudget) {
  lua->setCallBudget(2.0);
  lua->executeString("function inner() wait(0.002) end");
  lua_register(state(), "callInner", [](lua_State*) {
    LuaManager::getSingleton()->callFunction("inner", "");
    return 0;
  });
  const std::string log = logged([&] { lua->executeString("for i = 1, 10000 do callInner() end"); });
  EXPECT_NE(log.find("the call of \"line\" ran past its time budget of 2 s"), std::string::npos) << log;
  EXPECT_LT(host.now(), 3.0);  // the fake clock started at 0; no inner call restarted the budget
}

}  // namespace
