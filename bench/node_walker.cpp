// Node walkers on a generated map of 1,000 nodes (a 40 × 25 grid with
// jittered nodes and about a quarter of its inner links left out, the kind of
// map the walker tests search): 100 walkers, each sent toward a far node and,
// on arrival, toward the next, so the timed frames hold the path searches of
// new goals as well as the steps, arrivals and script notices ("notifyEntity"
// is a script function that does nothing). One iteration is one frame of
// 1/60 s: the time manager's update and the global "onUpdate". The map, the
// walkers and the first frame are made out of the timed loop; the figure is
// the best of five runs, in microseconds per frame.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "best_of.h"
#include "components/node_walker.h"
#include "core/connection.h"
#include "core/event.h"
#include "engine/engine.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"
#include "world/component_factory.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "engine_core.h"
#include "quiet.h"
#include "script_helpers.h"
#include "spline_maps.h"

namespace {

constexpr int kWalkers = 100;
constexpr int kColumns = 40;
constexpr int kRows = 25;

// The engine without device drivers, the map answering "onGetSplineMap", and
// the walkers.
class World {
 public:
  World() {
    root.makeFolder("bundle");
    root.makeFolder("documents");
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    host.setNow(now);
    VeskBench::quiet([this] {
      VeskBench::startEngineWithoutDevices();
      Vesk::LuaManager::getSingleton()->executeString(
          (std::string(VeskBench::kScriptHelpers) + "function notifyEntity() end\n").c_str());
    });
    map.emplace();
    SplineMaps::add(*map, Vesk::Tools::makeGridMap(kColumns, kRows, 20, 1));
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    mapAnswer.connect(events->getSignal("onGetSplineMap"), this, &World::onGetSplineMap);
    Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
    Vesk::registerComponentNodeWalker(entities->getComponentFactory());
    VeskBench::quiet([&] {
      for (int i = 0; i < kWalkers; ++i) {
        const std::string start = std::to_string(i * 7 % map->getNodeCount());
        TiXmlDocument document;
        document.Parse(("<Entity name=\"walker" + std::to_string(i) +
                        "\"><Components><NodeWalker><Speed>120</Speed><InitialNode>" + start +
                        "</InitialNode></NodeWalker></Components></Entity>")
                           .c_str());
        Vesk::Entity* entity = entities->loadEntities(document, "bench.xml");
        walkers.push_back(entity);
        goals.push_back(i * 7);
      }
    });
  }
  ~World() {
    VeskBench::quiet([this] {
      Vesk::EntityManager::getSingleton()->clear();
      map.reset();
      mapAnswer.disconnect();
      Vesk::Engine::stopAll();
    });
  }

  // Sends every walker at rest toward its next goal, then runs one frame.
  void frame() {
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      Vesk::Event moving;
      walkers[i]->emit("onIsMoving", &moving);
      if (Vesk::wordToFloat(moving.data1) != 0.0f) continue;
      goals[i] = (goals[i] * 7919 + 613) % map->getNodeCount();
      walkers[i]->emit("onMoveToNode", static_cast<float>(goals[i]));
    }
    now += 1.0 / 60.0;
    host.setNow(now);
    Vesk::TimeManager::getSingleton()->update();
    Vesk::Event step;
    step.data1 = Vesk::floatToWord(Vesk::TimeManager::getSingleton()->getFrameTimeInSeconds());
    const Vesk::EntityManager::DispatchScope dispatching;
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onUpdate", &step);
  }

  void onGetSplineMap(void* data) { static_cast<Vesk::Event*>(data)->setPointer(Vesk::Event::DATA1, &*map); }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  double now = 1.0;
  std::optional<Vesk::SplineMap> map;
  Vesk::TConnection<World> mapAnswer;
  std::vector<Vesk::Entity*> walkers;
  std::vector<int> goals;
};

void WalkersStep(benchmark::State& state) {
  World world;
  world.frame();
  for (auto _ : state) world.frame();
  state.counters["walkers"] = kWalkers;
  state.counters["nodes"] = world.map->getNodeCount();
  state.SetLabel("us per frame; 100 walkers on a 1,000-node map");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  VeskBench::bestOfFive(b);
}

BENCHMARK(WalkersStep)->Apply(configure);

}  // namespace
