// A script state as at a scene load with the position and entity managers in
// it, the game's script helpers that the engine's Lua texts call (safeCall,
// tolua.rawget), a "notifyEntity" that records its calls, and entity files read
// from text.
#pragma once

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "core/printed.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"
#include "cutscene/script_fixture.h"

class EntityScriptTest : public EngineScriptTest {
 protected:
  EntityScriptTest() {
    Vesk::PositionManager::initialise();
    Vesk::EntityManager::initialise();
    entities = Vesk::EntityManager::getSingleton();
    positions = Vesk::PositionManager::getSingleton();
    Vesk::LuaManager::getSingleton()->resetState();
    const std::string helpers = run(R"(
      function safeCall(f, ...)
        if f == nil then return end
        local ok, message = pcall(f, ...)
        if not ok then error(message) end
      end
      tolua.rawget = function(object, key)
        if object == nil then return nil end
        local peer = tolua.getpeer(object)
        return peer and rawget(peer, key)
      end
      notices = {}
      function notifyEntity(...)
        local words = {}
        for i = 1, select('#', ...) do words[#words + 1] = tostring((select(i, ...))) end
        notices[#notices + 1] = table.concat(words, ' ')
      end)");
    EXPECT_EQ(helpers, "");
  }

  ~EntityScriptTest() override {
    Vesk::EntityManager::shutdown();
    Vesk::PositionManager::shutdown();
  }

  Vesk::Entity* loadText(const char* text) {
    TiXmlDocument document;
    document.Parse(text);
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    return entities->loadEntities(document, "test.xml");
  }

  // The calls "notifyEntity" recorded since the last call, one per line.
  std::string takeNotices() {
    std::string out = eval("table.concat(notices, '\\n')");
    run("notices = {}");
    return out;
  }

  Vesk::EntityManager* entities = nullptr;
  Vesk::PositionManager* positions = nullptr;
};
