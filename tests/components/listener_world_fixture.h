// A scene's worth of what the event-listener component needs: a fake host,
// the event, position and entity managers (with "EventListener" in the
// factory), the input driver, the touch router and the Lua manager, made in
// the engine's order, with the engine's script units (installed by the binding
// library the suite links). The scripts' "notifyEntity" records each call as one
// line ("door onClick", "pad onMultiTouch 1"); the helpers the engine's Lua
// texts call (safeCall, tolua.rawget) are defined. Entities come from entity
// file text.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "components/event_listener.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/printed.h"
#include "drivers/input_driver.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/host.h"
#include "platform/host/input_sink.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "notice_log_script.h"
#include "world/entity_manager.h"
#include "world/event_listener_manager.h"
#include "world/position_manager.h"

namespace listener_test {

using Vesk::ComponentEventListener;
using Vesk::Entity;
using Vesk::EventListenerManager;
using Vesk::Vector3;
using Vesk::Platform::TouchPhase;

// Records the entity events "onClick" and "onClickUp" of one entity.
struct EntityEventLog {
  void connect(Entity& entity, std::vector<std::string>& into) {
    log = &into;
    name = entity.getName();
    auto* events = Vesk::EventManager::getSingleton();
    click.connect(events->getObjectSignal(&entity, "onClick"), this, &EntityEventLog::onClick);
    clickUp.connect(events->getObjectSignal(&entity, "onClickUp"), this, &EntityEventLog::onClickUp);
  }
  void onClick(void*) { log->push_back(name + " event onClick"); }
  void onClickUp(void*) { log->push_back(name + " event onClickUp"); }

  std::vector<std::string>* log = nullptr;
  std::string name;
  Vesk::TConnection<EntityEventLog> click;
  Vesk::TConnection<EntityEventLog> clickUp;
};

class ListenerWorld : public testing::Test {
 protected:
  ListenerWorld() {
    printed([] {
      Vesk::EventManager::initialise();
      Vesk::PositionManager::initialise();
      Vesk::EntityManager::initialise();
      Vesk::DriverInput::initialise();
      EventListenerManager::initialise();
      Vesk::LuaManager::initialise();
    });
    entities = Vesk::EntityManager::getSingleton();
    input = Vesk::DriverInput::getSingleton();
    router = EventListenerManager::getSingleton();
    Vesk::registerComponentEventListener(entities->getComponentFactory());
    Vesk::LuaManager::getSingleton()->registerUnit("engine");
    run(kNoticeLogScript);
  }

  ~ListenerWorld() override {
    printed([] {
      Vesk::EntityManager::shutdown();
      EventListenerManager::shutdown();
      Vesk::DriverInput::shutdown();
      Vesk::LuaManager::shutdown();
      Vesk::PositionManager::shutdown();
      Vesk::EventManager::shutdown();
    });
  }

  lua_State* state() const { return Vesk::LuaManager::getSingleton()->getState(); }

  // Runs the chunk; fails the test on a Lua error.
  void run(const std::string& code) {
    if (luaL_dostring(state(), code.c_str()) != 0) {
      ADD_FAILURE() << lua_tostring(state(), -1);
      lua_pop(state(), 1);
    }
  }
  // tostring of the expression's value, or "error: <text>".
  std::string eval(const std::string& expression) {
    const std::string code = "return tostring(" + expression + ")";
    if (luaL_loadstring(state(), code.c_str()) != 0 || lua_pcall(state(), 0, 1, 0) != 0) {
      std::string error = std::string("error: ") + lua_tostring(state(), -1);
      lua_pop(state(), 1);
      return error;
    }
    std::string value = lua_tostring(state(), -1);
    lua_pop(state(), 1);
    return value;
  }

  // The entities of an entity file's text; the last one made.
  Entity* load(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Entity* last = nullptr;
    printed([&] { last = entities->loadEntities(document, "test.xml"); });
    return last;
  }
  // An entity named name at (x, y, z) whose one component is an event
  // listener with these settings (XML children of the component element).
  Entity* listening(const std::string& name, float x, float y, const std::string& settings, bool hud = false,
                    float z = 0.0f) {
    const std::string element = hud ? "HudElement" : "Entity";
    return load("<" + element + " name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) + "\" y=\"" +
                std::to_string(y) + "\" z=\"" + std::to_string(z) + "\"/></Position><Components><EventListener>" +
                settings + "</EventListener></Components></" + element + ">");
  }
  static ComponentEventListener* listenerOf(Entity* entity, size_t index = 0) {
    return dynamic_cast<ComponentEventListener*>(entity->getComponents().at(index).get());
  }

  // Finger 1 (or 2) on the screen; view points are logical points at scale 1.
  void touch(TouchPhase phase, float x, float y, Vesk::Platform::TouchIdentity finger = 1) {
    const Vesk::Platform::Touch t{finger, phase, x, y, 1};
    input->handleTouches({&t, 1});
  }
  void down(float x, float y) { touch(TouchPhase::Began, x, y); }
  void up(float x, float y) {
    touch(TouchPhase::Ended, x, y);
    input->update();
  }
  void tap(float x, float y) {
    down(x, y);
    up(x, y);
  }

  // The notices recorded since the last take.
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    const int count = std::stoi(eval("#notices"));
    for (int i = 1; i <= count; ++i) out.push_back(eval("notices[" + std::to_string(i) + "]"));
    run("notices = {}");
    return out;
  }

  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  Vesk::EntityManager* entities = nullptr;
  Vesk::DriverInput* input = nullptr;
  EventListenerManager* router = nullptr;
};

}  // namespace listener_test
