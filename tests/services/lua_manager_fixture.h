// The Lua manager made fresh for each test, with helpers that read what a
// call logged and the text of a global.
#pragma once

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "services/lua_manager.h"

class LuaManagerTest : public ::testing::Test {
 protected:
  LuaManagerTest() {
    EXPECT_EQ(Vesk::LuaManager::initialise(), 0);
    lua = Vesk::LuaManager::getSingleton();
  }
  ~LuaManagerTest() override { Vesk::LuaManager::shutdown(); }

  lua_State* state() const { return lua->getState(); }

  // What the call logged.
  template <typename Call>
  std::string logged(Call call) {
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  std::string global(const char* name) {
    lua_getglobal(state(), name);
    const char* text = lua_tostring(state(), -1);
    std::string value = text != nullptr ? text : (lua_isnil(state(), -1) ? "nil" : "?");
    lua_pop(state(), 1);
    return value;
  }

  Vesk::LuaManager* lua;
};
