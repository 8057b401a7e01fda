// The engine's frame tick and scene switch. The tick runs over 1,000
// entities, each with two components that listen to "onUpdate" (2,000
// delegates on that signal); the switch drops a scene of 500 such entities
// and loads the same scene folder again (its entity file makes them with
// "MultipleEntities"), with a fresh Lua state, as the game state does. The
// device drivers are left out and auto-saving is off (the save file's write
// is the disk's cost), so the figures are the engine's own work. The
// first frame and the first load run before the timed loop; each figure is
// the best of five runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/event_words.h"
#include "engine/engine.h"
#include "engine/script_state.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "quiet.h"
#include "script_helpers.h"

namespace {

// A component that adds up the steps it hears.
class Ticker final : public Vesk::Component {
 public:
  void setEntity(Vesk::Entity* entity) override {
    Component::setEntity(entity);
    connection.connect(getGlobalSignal("onUpdate"), this, &Ticker::onUpdate);
  }
  void onUpdate(void* data) { total += Vesk::wordToFloat(static_cast<Vesk::Event*>(data)->data1); }

 private:
  float total = 0.0f;
  Vesk::TConnection<Ticker> connection;
};

// The engine over a fake host and a temporary bundle holding the scene
// "bench", with the game state pushed. Log lines go to a null stream while it
// starts and switches.
class World {
 public:
  World() {
    root.write("bundle/config.txt", "luaext lua\n");
    // The helpers that the engine's own Lua texts call, as the game's scripts
    // provide them.
    root.write("bundle/scenes/common/helpers.lua", std::string("scene = scene or {}\n") + VeskBench::kScriptHelpers);
    root.write("bundle/scenes/bench/entities/many.xmlc",
               "<MultipleEntities number=\"500\"><Components><Ticker/><Ticker/></Components></MultipleEntities>\n");
    root.write("bundle/scenes/bench/start.lua", "function start() end function getStats() end\n");
    root.makeFolder("bundle/scenes/empty");
    root.makeFolder("documents");
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    host.setNow(1.0);
    VeskBench::quiet([this] {
      Vesk::EngineParts parts;
      parts.input = {};
      parts.audio = {};
      parts.graphics = {};
      parts.graphics2d = {};
      Vesk::Engine::initialise("bench", parts);
      // A switch would write the save file, whose cost is the disk's.
      Vesk::Engine::getSingleton()->setAutoSaving(false);
      Vesk::registerType<Ticker>(Vesk::EntityManager::getSingleton()->getComponentFactory(), "Ticker");
      state = std::make_unique<ScriptState>();
      Vesk::Engine::getSingleton()->pushState(state.get());
    });
  }
  ~World() {
    state.reset();
    Vesk::Engine::stopAll();
  }


  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  std::unique_ptr<ScriptState> state;
};

void FrameTick(benchmark::State& run) {
  World world;
  Vesk::Engine& engine = *Vesk::Engine::getSingleton();
  VeskBench::quiet([&] {
    engine.switchScene("empty", false);
    engine.update();
  });
  Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  for (int i = 0; i < 1000; ++i) {
    Vesk::Entity* entity = entities->createEntity(nullptr);
    entity->addComponent(std::make_unique<Ticker>());
    entity->addComponent(std::make_unique<Ticker>());
  }
  double now = 1.0;
  engine.update();
  for (auto _ : run) {
    now += 1.0 / 60.0;
    world.host.setNow(now);
    engine.update();
  }
  run.SetLabel("us per tick; 1,000 entities, 2,000 onUpdate listeners");
}

void SceneSwitch(benchmark::State& run) {
  World world;
  Vesk::Engine& engine = *Vesk::Engine::getSingleton();
  VeskBench::quiet([&] {
    engine.switchScene("bench", false);
    engine.update();
  });
  for (auto _ : run) {
    VeskBench::quiet([&] {
      engine.switchScene("bench", false);
      engine.update();
    });
  }
  run.SetLabel("us per switch; 500 entities dropped and 500 loaded");
}

double best(const std::vector<double>& runs) {
  double lowest = runs.front();
  for (double value : runs) lowest = value < lowest ? value : lowest;
  return lowest;
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best)->ReportAggregatesOnly(true);
}

BENCHMARK(FrameTick)->Apply(configure);
BENCHMARK(SceneSwitch)->Apply(configure);

}  // namespace
