// The touch router over the entity world with the input driver, and a probe
// listener: a square hit area of half-size 10 around its entity's position,
// a log line for everything the router tells it, and an optional action that
// runs inside its press (to delete entities, register listeners or press
// again from a handler).
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/rect.h"
#include "drivers/input_driver.h"
#include "platform/host/input_sink.h"
#include "world/entity.h"
#include "entity_fixture.h"
#include "world/event_listener_manager.h"

namespace router_test {

using Vesk::Entity;
using Vesk::EventListenerManager;
using Vesk::TouchListener;
using Vesk::Vector3;

// Attaching a probe to an entity registers it with the router, and destroying it takes it off
// again, so the router must be running before a probe is attached.
class Probe final : public TouchListener {
 public:
  Probe(std::vector<std::string>& calls, Flags listenerFlags, bool blocks)
      : log(calls), flags(listenerFlags), blocking(blocks) {}
  ~Probe() override {
    // The router may already be shut down when a probe dies, hence the null check. While it runs,
    // leaving out this call would keep a dangling pointer in its lists.
    if (EventListenerManager* router = EventListenerManager::getSingleton()) router->unregisterListener(this);
  }

  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    name = entity->getName();
    answer.connect(getEntitySignal("onGetEventListener"), this, &Probe::onGetEventListener);
    moved.connect(getEntitySignal("onPositionChanged"), this, &Probe::onPositionChanged);
    // Registration comes last, after the base call has been given the entity: the hit tests below
    // read the position through getEntity(), so a probe the router can reach must already have
    // one.
    EventListenerManager::getSingleton()->registerListener(this);
  }
  void onGetEventListener(void* data) {
    static_cast<Vesk::Event*>(data)->answer(static_cast<TouchListener*>(this));
  }

  // A move only queues the probe; the lists keep their order until the router works through the
  // queue.
  void onPositionChanged(void*) { EventListenerManager::getSingleton()->markForResort(this); }

  const Flags& getFlags() const override { return flags; }
  float getRange() const override { return range; }
  bool isClickSent() const override { return clickSent; }
  void setClickSent() override {
    // Nothing in the probe sets this back to false, so it holds for the rest of the probe's life.
    clickSent = true;
    log.push_back(name + " clickSent");
  }
  bool isPassThroughActive() const override { return passThrough; }

  // The press is logged before the action runs, so lines from a nested press come after it. The
  // blocking member is read after the action, so the probe must still be allocated then, even if
  // the action deleted its own entity.
  bool handlePress() override {
    log.push_back(name + " press");
    if (onPress) onPress();
    return blocking;
  }
  bool handleMultiTouch(int32_t slot) override {
    log.push_back(name + " multi " + std::to_string(slot));
    return blocking;
  }
  void handleShakeStart() override { log.push_back(name + " shakeStart"); }
  void handleShakeStop() override { log.push_back(name + " shakeStop"); }
  void handlePassThroughStart() override {
    passThrough = true;
    log.push_back(name + " passStart");
  }
  void handlePassThroughEnd() override {
    passThrough = false;
    log.push_back(name + " passEnd");
  }

  // Around (100, 100) this spans 90 to 110 on both axes. The box is flat at z 0 whatever the
  // entity's own z is, so depth changes the order of listeners but not what a touch hits.
  Vesk::Rect box() const {
    const Vector3& p = getEntity()->getPosition();
    return Vesk::Rect(p.x - 10.0f, p.y - 10.0f, 0.0f, p.x + 10.0f, p.y + 10.0f, 0.0f);
  }
  bool containsPoint(const Vector3& point) override { return box().contains(point); }
  bool isWithinRange(const Vector3& point, float hitRange) override {
    const Vector3& p = getEntity()->getPosition();
    return std::hypot(point.x - p.x, point.y - p.y) <= hitRange;
  }
  bool intersectsSegment(const Vector3& start, const Vector3& end) override {
    return box().intersectsSegment(start, end);
  }

  std::function<void()> onPress;
  // At 0 the box decides a hit; tests set a positive value to have the distance decide instead.
  float range = 0.0f;

 private:
  // Refers to the fixture's vector, which must outlive the probe; TearDown destroys the entities
  // while that vector still exists.
  std::vector<std::string>& log;
  std::string name;
  Flags flags;
  bool blocking;
  bool clickSent = false;
  bool passThrough = false;
  Vesk::TConnection<Probe> answer;
  Vesk::TConnection<Probe> moved;
};

class RouterWorld : public entity_test::EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    printed([] {
      Vesk::DriverInput::initialise();
      EventListenerManager::initialise();
    });
    input = Vesk::DriverInput::getSingleton();
    router = EventListenerManager::getSingleton();
  }
  void TearDown() override {
    // Entities go first so that their probes can still unregister from a live router; the entity
    // world's own teardown comes last.
    Vesk::EntityManager::shutdown();
    EventListenerManager::shutdown();
    EntityWorld::TearDown();
  }

  // A named entity at (x, y, z) with a probe listener; the probe, borrowed.
  Probe* listener(const char* name, float x, float y, float z = 0.0f, TouchListener::Flags flags = {},
                  bool blocks = true, bool hud = false) {
    Entity* entity = entities->createEntity(name);
    // The overlay flag and position are set before the probe is attached, because addComponent
    // leads to registration and the router's choice of list and place depends on them.
    entity->setHudElement(hud);
    entity->setPosition(Vector3(x, y, z), false);
    auto probe = std::make_unique<Probe>(calls, flags, blocks);
    // The entity owns the probe after the move, so this pointer is good only until the entity is
    // freed.
    Probe* borrowed = probe.get();
    entity->addComponent(std::move(probe));
    return borrowed;
  }

  // One finger on the screen (view points are logical points at scale 1).
  void touch(Vesk::Platform::TouchPhase phase, float x, float y) {
    // The id is 7 in each call, so Began, Moved and Ended sent separately belong to one finger; a
    // second finger needs another id.
    const Vesk::Platform::Touch finger{7, phase, x, y, 1};
    input->handleTouches({&finger, 1});
  }
  void press(float x, float y) {
    touch(Vesk::Platform::TouchPhase::Began, x, y);
    touch(Vesk::Platform::TouchPhase::Ended, x, y);
    input->update();
  }

  // The router's calls since the last take.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  Vesk::DriverInput* input = nullptr;
  EventListenerManager* router = nullptr;
};

}  // namespace router_test
