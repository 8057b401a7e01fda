// One frame of a full particle pool on real Mesa GLES 1.1, headless (llvmpipe
// without a GPU) at 320 x 480: the pool's update ("onUpdate" with a step of
// 1/60 s) and its world pass ("onRender"), the flush and the present, over
// 227 living particles, solid squares or sprite particles of one 8 x 8 frame.
// Prints the time per frame and frames per second, the best of five runs.
#include <benchmark/benchmark.h>

#include <string>

#include "best_of.h"
#include "components/particle_manager.h"
#include "components/sprite_manager.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "sprite_writer.h"

namespace {

using Vesk::ParticleManager;
using Vesk::Vector3;

constexpr const char* kSpark = "sheet 16 16\nanimation glow\nframe 100 rect 0 0 8 8\nframe 100 rect 8 8 8 8\n";

// The drivers over a headless view, the event and sprite managers and the
// pool, made once for the whole program.
class Stage {
 public:
  static Stage& get() {
    static Stage stage;
    return stage;
  }

  // Fills the pool with living particles spread over the screen, with
  // sprites or without; they outlive any run.
  void fill(bool withSprites) {
    pool->clear();
    for (std::size_t i = 0; i < ParticleManager::kVisited; ++i) {
      Vesk::Particle* p = withSprites ? pool->createParticleWithSprite("spark", "glow", false, true)
                                      : pool->createParticle();
      p->fLife = 1.0e9f;
      p->vPosition =
          Vector3(static_cast<float>(i % 19) * 16.0f - 150.0f, static_cast<float>(i / 19) * 30.0f - 200.0f, 0.0f);
      p->vVelocity = Vector3(0.5f, -0.25f, 0.0f);
      p->vSize = Vector3(4.0f, 4.0f, 1.0f);
      p->fDeltaAngle = 10.0f;
      p->endColour = Vesk::Colour(10, 200, 30, 128);
    }
  }

  void frame() {
    Vesk::Event step;
    step.data1 = Vesk::floatToWord(1.0f / 60.0f);
    events->emitGlobalEvent("onUpdate", &step);
    graphics->beginFrame(Vector3(1.0f));
    Vesk::Event none;
    events->emitGlobalEvent("onRender", &none);
    drawing->flushRenderQueue();
    graphics->endFrame();
  }

  ParticleManager* pool = nullptr;

  // The parts go before the view: the pool's sprites and the sprite data
  // still hold textures of its context.
  ~Stage() {
    ParticleManager::shutdown();
    SpriteManager::shutdown();
    Vesk::DriverGraphics2d::shutdown();
    Vesk::DriverGraphics::shutdown();
    Vesk::EventManager::shutdown();
    Vesk::DriverPlatform::shutdown();
    Vesk::DriverFileSystem::shutdown();
  }

 private:
  Stage() : view(320, 480), installedHost(host), installedView(view) {
    host.setBundleFolder(root.path());
    host.setDocumentsFolder(root.path());
    root.makeFolder("sprites");
    root.makeFolder("textures");
    Vesk::Tools::SpriteSheetDescription white;
    Vesk::Tools::SpriteSheetDescription spark;
    std::string error;
    if (!Vesk::Tools::parseSpriteDescription("sheet 1 1\nbackground 255 255 255 255\n", white, error) ||
        !Vesk::Tools::parseSpriteDescription(kSpark, spark, error) ||
        !Vesk::Tools::writeSprite(spark, root.pathOf("sprites/spark"), false, error)) {
      Vesk::log(Vesk::LOG_ERROR, "particles: %s\n", error.c_str());
      return;
    }
    root.write("textures/white.png", Vesk::Tools::encodeSheetPng(white));
    Vesk::DriverFileSystem::initialise();
    Vesk::DriverPlatform::initialise();
    Vesk::EventManager::initialise();
    if (Vesk::DriverGraphics::initialise() != 0) {
      Vesk::log(Vesk::LOG_ERROR, "particles: no GL context\n");
      return;
    }
    Vesk::DriverGraphics2d::initialise();
    SpriteManager::initialise();
    ParticleManager::initialise();
    events = Vesk::EventManager::getSingleton();
    graphics = Vesk::DriverGraphics::getSingleton();
    drawing = Vesk::DriverGraphics2d::getSingleton();
    pool = ParticleManager::getSingleton();
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::EglHeadlessView view;
  Vesk::Platform::ScopedHost installedHost;
  Vesk::Platform::ScopedGlView installedView;
  Vesk::EventManager* events = nullptr;
  Vesk::DriverGraphics* graphics = nullptr;
  Vesk::DriverGraphics2d* drawing = nullptr;
};

void UpdateAndDrawFullPool(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (stage.pool == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  const bool withSprites = state.range(0) != 0;
  stage.fill(withSprites);
  stage.frame();  // the first frame warms the caches and the driver
  for (auto _ : state) stage.frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("227 particles, ") + (withSprites ? "sprites" : "squares") + ", 320x480");
}

BENCHMARK(UpdateAndDrawFullPool)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(VeskBench::bestOfFive);

}  // namespace
