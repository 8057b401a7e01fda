// Harness for script API tests: helpers that run snippets under pcall and hand
// back their results or error texts, a fixture with a bare state of its own,
// and one with the engine's managers made in their start-up order and the
// Lua manager's state, into which every unit registers as at a scene load.
#pragma once

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

#include "core/connection.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/host.h"

// Runs the chunk under pcall; returns the error text (without the snippet's
// position), or "" when it ran.
std::string runSnippet(lua_State* state, const std::string& code);
// Evaluates "return <expressions>" and returns the results passed through
// tostring and joined by ", ", or "error: <text>".
std::string evalSnippet(lua_State* state, const std::string& expressions);

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest();
  ~ScriptTest() override;

  std::string run(const std::string& code) { return runSnippet(state, code); }
  std::string eval(const std::string& expressions) { return evalSnippet(state, expressions); }

  lua_State* state;
};

// The platform driver over a fake host, the event manager, the time manager
// and the Lua manager, made in that order; a stand-in for the engine's
// "onLuaLoaded" handler registers the engine's units (installed by the binding
// library, which every suite of this harness links). The state in use is the
// Lua manager's, made afresh once everything listens.
class EngineScriptTest : public ::testing::Test {
 protected:
  EngineScriptTest();
  ~EngineScriptTest() override;

  lua_State* state() const;
  std::string run(const std::string& code) { return runSnippet(state(), code); }
  std::string eval(const std::string& expressions) { return evalSnippet(state(), expressions); }

  // Sets the platform clock (which the fixture starts at 1000 ms). Half a
  // millisecond past the mark, so the driver's whole milliseconds never land
  // one below it.
  void setPlatformMs(double ms) { host.setNow((ms + 0.5) / 1000.0); }

  Vesk::Platform::FakeHost host;

 private:
  struct EngineStandIn {
    void onLuaLoaded(void* data);
    Vesk::TConnection<EngineStandIn> connection;
  };

  Vesk::Platform::ScopedHost installed{host};
  EngineStandIn engine;
};
