// A scene's worth for the small engine components: the sprite world's drivers
// (real Mesa GLES 1.1 headless) and entities, with every engine component type
// in the factory and the engine's script units (the maths classes among them,
// installed by the binding library the suite links). The scripts' "notifyEntity"
// records each call as one line: the entity's name, the event and each
// further argument that is not nil (a vector as "(x, y, z)"). Entities come
// from entity file text.
#pragma once

#include <tinyxml.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "components/component_types.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "sprite_fixture.h"

class ComponentWorld : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    withEntities();
    if (HasFatalFailure()) return;
    Vesk::registerEngineComponentTypes(entities->getComponentFactory());
    Vesk::LuaManager::getSingleton()->registerUnit("engine");
    run(R"(
      notices = {}
      function notifyEntity(name, event, ...)
        local words = {name, event}
        for i = 1, select('#', ...) do
          local value = select(i, ...)
          if type(value) == 'userdata' then
            words[#words + 1] = string.format('(%g, %g, %g)', value.x, value.y, value.z)
          elseif value ~= nil then
            words[#words + 1] = tostring(value)
          end
        end
        notices[#notices + 1] = table.concat(words, ' ')
      end)");
  }

  void run(const std::string& code) {
    lua_State* state = Vesk::LuaManager::getSingleton()->getState();
    if (luaL_dostring(state, code.c_str()) != 0) {
      ADD_FAILURE() << lua_tostring(state, -1);
      lua_pop(state, 1);
    }
  }

  // The notices recorded since the last call.
  std::vector<std::string> notices() {
    lua_State* state = Vesk::LuaManager::getSingleton()->getState();
    std::vector<std::string> out;
    lua_getglobal(state, "notices");
    const int count = static_cast<int>(lua_objlen(state, -1));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(state, -1, i);
      out.emplace_back(lua_tostring(state, -1));
      lua_pop(state, 1);
    }
    lua_pop(state, 1);
    run("notices = {}");
    return out;
  }

  // The entities of an entity file's text; the last one made.
  Vesk::Entity* load(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Vesk::Entity* last = nullptr;
    printed([&] { last = entities->loadEntities(document, "test.xml"); });
    return last;
  }
  // A named entity at (x, y, z) with the components of the XML text (the
  // children of its Components element).
  Vesk::Entity* entityAt(const std::string& name, float x, float y, const std::string& components = "",
                         float z = 0.0f) {
    return load("<Entity name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) + "\" y=\"" +
                std::to_string(y) + "\" z=\"" + std::to_string(z) + "\"/></Position><Components>" + components +
                "</Components></Entity>");
  }
  template <typename T>
  static T* componentOf(Vesk::Entity* entity, size_t index = 0) {
    return dynamic_cast<T*>(entity->getComponents().at(index).get());
  }

  void globalEvent(const char* name, float value = 0.0f) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(value);
    events->emitGlobalEvent(name, &record);
  }
  void update() { globalEvent("onUpdate", 1.0f / 60.0f); }
  void lateUpdate() { globalEvent("onLateUpdate", 1.0f / 60.0f); }
};
