// A fresh Lua state per test with every standard library, and helpers that run
// script snippets under pcall and hand back their results or error texts.
#pragma once

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest();
  ~ScriptTest() override;

  // Runs the chunk under pcall; returns the error text, or "" when it ran.
  std::string run(const std::string& code);
  // Evaluates "return <expressions>" and returns the results passed through
  // tostring and joined by ", ", or "error: <text>".
  std::string eval(const std::string& expressions);

  lua_State* state;
};
