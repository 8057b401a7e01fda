// A world for the components that move entities every frame (node walker,
// follow, rotation follower, moon): the engine started over a fake host with
// the real input driver and the recording fakes for audio and drawing, the
// engine's component types in the factory, and a Lua state whose
// "notifyEntity" records each call as one line ("walker onArrivedAt 1 0").
// A test may hand the scene a spline map built from the spline writer's
// readable form; the global "onGetSplineMap" answers it. Frames run through
// the engine's tick at a fixed step. Torn down as the scene switch does it:
// entities first, then the map.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <limits>
#include <lua.hpp>
#include <optional>
#include <string>
#include <vector>

#include "components/component_types.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/printed.h"
#include "drivers/input_driver.h"
#include "engine/engine.h"
#include "engine/fake/fake_engine_world.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/spline_map.h"
#include "world/spline_map_file.h"
#include "components/notice_log_script.h"
#include "spline_maps.h"

class WalkerWorld : public testing::Test, protected FakeEngineWorld {
 protected:
  WalkerWorld() {
    host.setNow(1.0);
    Vesk::EngineParts parts = fakeDriverParts();
    parts.input = Vesk::inputDriverPart();
    quietly([&] {
      startCode = Vesk::Engine::initialise("test", parts);
      Vesk::LuaManager::getSingleton()->resetState();
    });
    entities = Vesk::EntityManager::getSingleton();
    input = Vesk::DriverInput::getSingleton();
    Vesk::registerEngineComponentTypes(entities->getComponentFactory());
    mapAnswer.connect(Vesk::EventManager::getSingleton()->getSignal("onGetSplineMap"), this,
                      &WalkerWorld::onGetSplineMap);
    run(kNoticeLogScript);
  }

  ~WalkerWorld() override {
    quietly([&] {
      entities->clear();
      map.reset();
      mapAnswer.disconnect();
      Vesk::Engine::stopAll();
    });
  }

  // The scene's map, from the spline writer's readable form.
  Vesk::SplineMap& useMap(const std::string& description) {
    map.emplace();
    SplineMaps::add(*map, description);
    return *map;
  }
  Vesk::SplineMap& useMap(const Vesk::Tools::SplineMapDescription& description) {
    map.emplace();
    SplineMaps::add(*map, description);
    return *map;
  }

  // Reads entity elements from text; the entity the last element made.
  Vesk::Entity* load(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Vesk::Entity* last = nullptr;
    quietly([&] { last = entities->loadEntities(document, "test.xml"); });
    return last;
  }

  // An entity of that name at (x, y, z) with one component element.
  Vesk::Entity* entityWith(const std::string& name, const std::string& component, float x = 0, float y = 0,
                           float z = 0, bool hud = false) {
    const char* kind = hud ? "HudElement" : "Entity";
    return load(std::string("<") + kind + " name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) +
                "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\"/></Position><Components>" +
                component + "</Components></" + kind + ">");
  }

  template <typename T>
  static T* componentOf(const Vesk::Entity* entity) {
    if (entity == nullptr) return nullptr;
    for (const auto& component : entity->getComponents()) {
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }

  // Frames of the engine's tick, each ms milliseconds long.
  void frames(int count, int ms = 50) {
    quietly([&] {
      for (int i = 0; i < count; ++i) {
        now += ms / 1000.0;
        host.setNow(now);
        Vesk::Engine::getSingleton()->update();
      }
    });
  }

  // Emits the entity event with two numbers; the answer in data1 as a float,
  // or NaN when unanswered.
  static float ask(Vesk::Entity* entity, const char* event, float a = 0.0f, float b = 0.0f) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(a);
    record.data2 = Vesk::floatToWord(b);
    quietly([&] { entity->emit(event, &record); });
    return record.isAnswered() ? Vesk::wordToFloat(record.data1) : std::numeric_limits<float>::quiet_NaN();
  }
  // Emits the entity event with data1 pointing at value.
  template <typename T>
  static void sendPointer(Vesk::Entity* entity, const char* event, T* value, T* second = nullptr) {
    Vesk::Event record;
    record.setPointer(Vesk::Event::DATA1, value);
    if (second != nullptr) record.setPointer(Vesk::Event::DATA2, second);
    quietly([&] { entity->emit(event, &record); });
  }

  void run(const std::string& code) {
    quietly([&] { Vesk::LuaManager::getSingleton()->executeString(code.c_str()); });
  }

  // The notices recorded since the last call whose event is one of events
  // (all of them for an empty list); the record is emptied.
  std::vector<std::string> takeNotices(const std::vector<std::string>& events = {}) {
    lua_State* state = Vesk::LuaManager::getSingleton()->getState();
    std::vector<std::string> taken;
    lua_getglobal(state, "notices");
    const int count = static_cast<int>(lua_objlen(state, -1));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(state, -1, i);
      const std::string line = lua_tostring(state, -1);
      lua_pop(state, 1);
      bool wanted = events.empty();
      for (const std::string& event : events) wanted = wanted || line.find(" " + event) != std::string::npos;
      if (wanted) taken.push_back(line);
    }
    lua_pop(state, 1);
    run("notices = {}");
    return taken;
  }

  template <typename Body>
  static void quietly(Body&& body) {
    printed(body);
  }

  void onGetSplineMap(void* data) {
    if (map) static_cast<Vesk::Event*>(data)->setPointer(Vesk::Event::DATA1, &*map);
  }

  int32_t startCode = -1;
  double now = 1.0;
  Vesk::EntityManager* entities = nullptr;
  Vesk::DriverInput* input = nullptr;
  std::optional<Vesk::SplineMap> map;
  Vesk::TConnection<WalkerWorld> mapAnswer;
};
