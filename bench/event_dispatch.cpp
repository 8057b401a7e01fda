// Event dispatch: a global emit to a signal with 0, 1 and 10 delegates, and an
// object emit cycling over 500 entity-like objects, with the registries filled
// as a running scene fills them. One emit per iteration, so the reported time
// is the cost of one emit in ns; each figure is the best of five runs.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "best_of.h"
#include "core/connection.h"
#include "core/event.h"
#include "services/event_manager.h"

namespace {

using Vesk::Event;
using Vesk::EventManager;
using Vesk::TConnection;

// The global names the engine, its drivers and the input driver use.
constexpr const char* kGlobalNames[] = {
    "onLuaLoaded", "onUpdate", "onLateUpdate", "onPreRender", "onRender", "onRenderText",
    "onOverlayRender", "onOverlayRenderText", "onLoadScene", "onLoadCommonPackage",
    "onLoadSound", "onDebugMode", "onGetSplineMap", "onSceneEnd", "onSceneLoaded",
    "onLoadSprite", "onButtonPressed", "onButtonHeld", "onButtonReleased",
    "onMultiTouchPressed", "onMultiTouchHeld", "onMultiTouchReleased", "onZoom",
    "onShakeStart", "onShakeStop", "onSavePointFile", "onKeyReleased",
};

// Signals a typical entity with a sprite, a follower and a touch listener has.
constexpr const char* kEntityNames[] = {
    "onSetAlpha", "onGetAlpha", "onSetScale", "onGetScale", "onSetColour", "onGetColour",
    "onSetRotation", "onSetAnimation", "onAnimationComplete", "onClick", "onArrivedAt",
};

constexpr std::size_t kObjects = 500;

struct Listener {
  uint64_t received = 0;
  TConnection<Listener> connection;
  void handle(void* data) { received += static_cast<Event*>(data)->data1; }
};

// The registries of a running scene, made once for the whole program: the
// global signals "onUpdate", "onLateUpdate" and "onRender" hold 0, 1 and 10
// delegates, every object listens to its own "onSetAlpha".
class Scene {
 public:
  static Scene& get() {
    static Scene scene;
    return scene;
  }

  static const char* globalWith(int64_t delegates) {
    return delegates == 0 ? "onUpdate" : delegates == 1 ? "onLateUpdate" : "onRender";
  }

  EventManager* manager = nullptr;
  std::vector<std::unique_ptr<Listener>> objects;  // stand in for entities

 private:
  Scene() {
    EventManager::initialise();
    manager = EventManager::getSingleton();
    for (const char* name : kGlobalNames) manager->getSignal(name);
    for (int delegates : {0, 1, 10}) {
      for (int i = 0; i < delegates; ++i) listen(manager->getSignal(globalWith(delegates)));
    }
    objects.resize(kObjects);
    for (auto& object : objects) {
      object = std::make_unique<Listener>();
      for (const char* name : kEntityNames) manager->getObjectSignal(object.get(), name);
      object->connection.connect(manager->getObjectSignal(object.get(), "onSetAlpha"), object.get(),
                                 &Listener::handle);
    }
  }
  ~Scene() {
    listeners.clear();
    objects.clear();
    EventManager::shutdown();
  }

  void listen(Vesk::Signal* signal) {
    listeners.push_back(std::make_unique<Listener>());
    Listener* l = listeners.back().get();
    l->connection.connect(signal, l, &Listener::handle);
  }
  std::vector<std::unique_ptr<Listener>> listeners;
};

void GlobalEmit(benchmark::State& state) {
  Scene& scene = Scene::get();
  const char* name = Scene::globalWith(state.range(0));
  Event event;
  event.data1 = 1;
  for (auto _ : state) {
    scene.manager->emitGlobalEvent(name, &event);
    benchmark::ClobberMemory();
  }
  state.SetLabel("ns per emit; delegates: " + std::to_string(state.range(0)));
}

// Emits to each of the 500 objects in turn, under a name every object listens
// to, or under one no object has a signal for.
void ObjectEmit(benchmark::State& state, const char* name) {
  Scene& scene = Scene::get();
  Event event;
  event.data1 = 1;
  std::size_t next = 0;
  for (auto _ : state) {
    scene.manager->emitObjectEvent(scene.objects[next].get(), name, &event);
    benchmark::ClobberMemory();
    if (++next == kObjects) next = 0;
  }
  state.SetLabel("ns per emit; 500 objects");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kNanosecond);
  VeskBench::bestOfFive(b);
}

BENCHMARK(GlobalEmit)->Arg(0)->Arg(1)->Arg(10)->Apply(configure);
BENCHMARK_CAPTURE(ObjectEmit, listened, "onSetAlpha")->Apply(configure);
BENCHMARK_CAPTURE(ObjectEmit, no_signal, "onSetVisible")->Apply(configure);

}  // namespace
