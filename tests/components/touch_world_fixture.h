// The listener world with a frame clock and every engine component type in
// the factory: the platform driver and the time manager over the fake host's
// clock, and frame(), which moves the clock on and emits "onUpdate" (the
// scaled step in data1) and "onLateUpdate" inside a dispatch scope, as the
// engine's tick does. The finger is touch slot 0 of the real input driver.
#pragma once

#include "components/component_types.h"
#include "core/event_words.h"
#include "drivers/platform_driver.h"
#include "services/time_manager.h"
#include "listener_world_fixture.h"

namespace touch_test {

using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

class TouchWorld : public listener_test::ListenerWorld {
 protected:
  TouchWorld() {
    clockStart = host.now();
    printed([] {
      Vesk::DriverPlatform::initialise();
      Vesk::TimeManager::initialise();
    });
    Vesk::registerEngineComponentTypes(entities->getComponentFactory());
  }
  ~TouchWorld() override {
    printed([] {
      Vesk::EntityManager::shutdown();
      Vesk::TimeManager::shutdown();
      Vesk::DriverPlatform::shutdown();
    });
  }

  // One tick after milliseconds more of the clock (set half a millisecond
  // past the whole count, so the driver's truncation gives exact steps).
  void frame(int milliseconds) {
    clockMs += milliseconds;
    host.setNow(clockStart + (clockMs + 0.5) / 1000.0);
    Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
    time->update();
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    const Vesk::EntityManager::DispatchScope scope;
    Event update;
    update.data1 = Vesk::floatToWord(time->getFrameTimeInSeconds());
    events->emitGlobalEvent("onUpdate", &update);
    Event late;
    events->emitGlobalEvent("onLateUpdate", &late);
  }

  double clockStart = 0.0;
  int clockMs = 0;

  // Puts the finger (touch slot 0) at the logical screen point.
  void finger(float x, float y) { input->setControllerPosition(0, Vector3(x, y, 0.0f)); }

  // An entity of the element kind ("Entity" or "HudElement") named name at
  // (x, y) with the components' XML.
  Entity* entity(const std::string& kind, const std::string& name, float x, float y, const std::string& components) {
    return load("<" + kind + " name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) + "\" y=\"" +
                std::to_string(y) + "\"/></Position><Components>" + components + "</Components></" + kind + ">");
  }

  // The first component of type T on the entity; null when none.
  template <typename T>
  static T* componentOf(const Entity* owner) {
    for (const auto& component : owner->getComponents()) {
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }
};

}  // namespace touch_test
