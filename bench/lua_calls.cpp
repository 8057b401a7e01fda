// Calls across the script border: from a script, a bound method (Vector3:dot),
// a property read (Vector3.x) and a Vector3 constructor (owned by Lua, so its
// collection is part of the cost); from the engine, the Lua manager's
// callFunction("notifyEntity", "ssFnnn", ...) into a script handler the way
// components notify their entity. The script cases run 100 calls per
// iteration in a Lua loop and report ns per call (an empty loop is measured
// beside them); callFunction is one call per iteration. Each figure is the
// best of five runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "best_of.h"
#include "bindings/bindings.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace {

using Vesk::LuaManager;

constexpr int kCallsPerRun = 100;

constexpr const char* kScript = R"(
V = Vesk.Vector3
local v, w = V(1, 2, 3), V(4, 5, 6)
cases = {
  empty = function(n) for i = 1, n do end end,
  method = function(n) for i = 1, n do local d = v:dot(w) end end,
  property = function(n) for i = 1, n do local x = v.x end end,
  constructor = function(n) for i = 1, n do local c = V(i, 2, 3) end end,
}
scene = { hero = { onSpin = function(self, speed) self.speed = speed end } }
function runCase(name, n) cases[name](n) end
function notifyEntity(name, event, a, b, c, d)
  local entity = scene[name]
  local handler = entity and entity[event]
  if handler then handler(entity, a, b, c, d) end
end
)";

// The managers and a state as a scene has them, made once for the program.
class Scripts {
 public:
  static Scripts& get() {
    static Scripts scripts;
    return scripts;
  }
 private:
  Scripts() {
    Vesk::EventManager::initialise();
    LuaManager::initialise();
    registerEngineUnits(LuaManager::getSingleton()->getState());
    LuaManager::getSingleton()->executeString(kScript, "bench");
  }
  ~Scripts() {
    LuaManager::shutdown();
    Vesk::EventManager::shutdown();
  }
};

void ScriptLoop(benchmark::State& state, const char* name) {
  Scripts::get();
  LuaManager* lua = LuaManager::getSingleton();
  for (auto _ : state) lua->callFunction("runCase", "si", name, kCallsPerRun);
  state.counters["per_call"] =
      benchmark::Counter(kCallsPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("per_call: time per call; " + std::to_string(kCallsPerRun) + " calls per iteration");
}

void NotifyEntity(benchmark::State& state) {
  Scripts::get();
  LuaManager* lua = LuaManager::getSingleton();
  float speed = 1.5f;
  for (auto _ : state) {
    lua->callFunction("notifyEntity", "ssFnnn", "hero", "onSpin", &speed, nullptr, nullptr, nullptr);
  }
  state.SetLabel("ns per callFunction");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kNanosecond);
  VeskBench::bestOfFive(b);
}

BENCHMARK_CAPTURE(ScriptLoop, empty_loop, "empty")->Apply(configure);
BENCHMARK_CAPTURE(ScriptLoop, bound_method, "method")->Apply(configure);
BENCHMARK_CAPTURE(ScriptLoop, property_read, "property")->Apply(configure);
BENCHMARK_CAPTURE(ScriptLoop, vector3_constructor, "constructor")->Apply(configure);
BENCHMARK(NotifyEntity)->Apply(configure);

}  // namespace
