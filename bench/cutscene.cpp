// The cutscene frame: 100 threads, each running one action of 8 elements
// (move, spline move, scale, rotate, alpha, base alpha, colour, wait) on its
// own entity, whose one listening component answers and takes the look
// events. One iteration is one frame (the manager's process at 1/60 s, then
// its sends), so the reported time is ns per frame. "steady" runs actions that
// last the whole run; "restarting" runs actions of 0.25 s that follow
// themselves, so about 7 of them complete and start again each frame. Each
// figure is the best of five runs; the first frame is run before timing.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "components/handler_table.h"
#include "core/colour.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/vector3.h"
#include "cutscene/cutscene.h"
#include "cutscene/thread.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/component.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"
#include "script_helpers.h"

namespace {

constexpr int kThreads = 100;
constexpr float kFrame = 1.0f / 60.0f;

// The one listener of each entity: it answers the questions the elements ask
// when they start and keeps what they set.
struct Look : Vesk::Component {
  void setEntity(Vesk::Entity* entity) override;
  void getAlpha(void* data) { answerFloat(data, alpha); }
  void setAlpha(void* data) { alpha = eventFloat(data); }
  void getScale(void* data) {
    *eventRecord(data).pointer<Vesk::Vector3>(Vesk::Event::DATA1) = scale;
    eventRecord(data).data2 = Vesk::PARAM_GIVEN;
  }
  void setScale(void* data) { scale = *eventRecord(data).pointer<const Vesk::Vector3>(Vesk::Event::DATA1); }
  void getRotation(void* data) { answerFloat(data, rotation); }
  void setRotation(void* data) { rotation = eventFloat(data); }
  void getColour(void* data) { eventRecord(data).answer(&colour); }
  void setColour(void* data) { colour = *eventRecord(data).pointer<const Vesk::Colour>(Vesk::Event::DATA1); }

  float alpha = 1.0f;
  float rotation = 0.0f;
  Vesk::Vector3 scale{1.0f, 1.0f, 1.0f};
  Vesk::Colour colour;
  std::array<Vesk::TConnection<Look>, 10> connections;
};

constexpr Vesk::Handler<Look> kLookHandlers[] = {
    {"onGetAlpha", false, &Look::getAlpha},
    {"onSetAlpha", false, &Look::setAlpha},
    {"onGetBaseAlpha", false, &Look::getAlpha},
    {"onSetBaseAlpha", false, &Look::setAlpha},
    {"onGetScale", false, &Look::getScale},
    {"onSetScale", false, &Look::setScale},
    {"onGetRotation", false, &Look::getRotation},
    {"onSetRotation", false, &Look::setRotation},
    {"onGetColour", false, &Look::getColour},
    {"onSetColour", false, &Look::setColour},
};

void Look::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kLookHandlers);
}

// One action of the eight kinds; the durations, the spline's speed and the
// trigger vary.
std::string actionText(const char* name, const char* duration, const char* splineSpeed, const char* trigger) {
  const std::string d = duration;
  return std::string("<ActionChain name=\"") + name + "\"" + (trigger ? std::string(" trigger=\"") + trigger + "\"" : "") +
         ">"
         "<Move duration=\"" + d + "\"><Vector x=\"100\" y=\"50\"/></Move>"
         "<MoveSpline speed=\"" + splineSpeed + "\"><Point><Vector x=\"0\"/></Point><Point><Vector x=\"10\"/></Point>"
         "<Point><Vector x=\"20\" y=\"10\"/></Point><Point><Vector x=\"30\"/></Point></MoveSpline>"
         "<Scale duration=\"" + d + "\"><Vector x=\"2\" y=\"2\" z=\"2\"/></Scale>"
         "<Rotate degrees=\"90\" interpolation=\"sin\"/>"
         "<Alpha alpha=\"0.5\"/>"
         "<BaseAlpha alpha=\"0.25\" interpolation=\"cos\"/>"
         "<Colour r=\"10\" g=\"20\" b=\"30\" useAlpha=\"false\"/>"
         "<Wait/>"
         "</ActionChain>";
}

// The managers of a scene, made once for the program, and a manager whose
// threads run one action each on their own entity.
class World {
 public:
  static World& get() {
    static World world;
    return world;
  }

  std::unique_ptr<Vesk::Cutscene> start(const char* action) {
    auto cutscene = std::make_unique<Vesk::Cutscene>();
    TiXmlDocument document;
    document.Parse(
        (actionText("steady", "1000000", "0.000001", nullptr) + actionText("restarting", "0.25", "8", "restarting"))
            .c_str());
    cutscene->load(document);
    cutscene->injectLuaVariables(Vesk::LuaManager::getSingleton()->getState());
    cutscene->bind();
    for (int i = 0; i < kThreads; ++i) {
      Vesk::CutsceneThread* thread = cutscene->createThread("t" + std::to_string(i), entities[i]);
      thread->addCurrent(cutscene->getAction(action));
    }
    return cutscene;
  }

 private:
  World() {
    Vesk::EventManager::initialise();
    Vesk::PositionManager::initialise();
    Vesk::EntityManager::initialise();
    Vesk::LuaManager::initialise();
    registerEngineUnits(Vesk::LuaManager::getSingleton()->getState());
    // The table of named entities and the helpers, as a scene's scripts
    // would have made them: an entity's delete script calls its "onDelete"
    // through them and clears its field.
    Vesk::LuaManager::getSingleton()->executeString((std::string("scene = {}\n") + VeskBench::kScriptHelpers).c_str());
    for (int i = 0; i < kThreads; ++i) {
      Vesk::Entity* entity = Vesk::EntityManager::getSingleton()->createEntity(("e" + std::to_string(i)).c_str());
      entity->addComponent(std::make_unique<Look>());
      entities.push_back(entity);
    }
  }
  ~World() {
    Vesk::EntityManager::shutdown();
    Vesk::LuaManager::shutdown();
    Vesk::PositionManager::shutdown();
    Vesk::EventManager::shutdown();
  }

  std::vector<Vesk::Entity*> entities;
};

void Frame(benchmark::State& state, const char* action) {
  std::unique_ptr<Vesk::Cutscene> cutscene = World::get().start(action);
  cutscene->process(kFrame);
  cutscene->sendActions();
  for (auto _ : state) {
    cutscene->process(kFrame);
    cutscene->sendActions();
    benchmark::ClobberMemory();
  }
  state.SetLabel("ns per frame; 100 threads of 8 elements");
}

double best(const std::vector<double>& runs) {
  double lowest = runs.front();
  for (double run : runs) lowest = run < lowest ? run : lowest;
  return lowest;
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kNanosecond)->Repetitions(5)->ComputeStatistics("best", best)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(Frame, steady, "steady")->Apply(configure);
BENCHMARK_CAPTURE(Frame, restarting, "restarting")->Apply(configure);

}  // namespace
