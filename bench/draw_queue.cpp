// The draw queue and its flush on real Mesa GLES 1.1, headless (llvmpipe
// without a GPU) at 640 x 960: one frame is beginFrame, 1,000 or 5,000
// textured quads queued over 1, 4 or 16 textures (the quad scene the driver
// tests draw too), the flush, and the present (which waits for the frame to
// finish). Prints the time per frame, frames per second and texture binds per
// frame, the best of five runs: the time on the "best" row, the frame rate on
// the "best_fps" row (a statistic applies to every column of its row).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "best_of.h"
#include "core/log.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "drivers/png_image.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"
#include "quad_scene.h"

namespace {

using Vesk::DriverGraphics;
using Vesk::DriverGraphics2d;

constexpr uint32_t kTextureSide = 64;

// The drivers over a headless view and a bundle of 16 textures of 64 x 64
// pixels, made once for the whole program.
class Stage {
 public:
  static Stage& get() {
    static Stage stage;
    return stage;
  }

  std::vector<uint32_t> textures;
  DriverGraphics* graphics = nullptr;
  DriverGraphics2d* drawing = nullptr;

 private:
  Stage() : view(640, 960), installedHost(host), installedView(view) {
    host.setBundleFolder(root.path());
    host.setDocumentsFolder(root.path());
    writeTexture("textures/white.png", 1, 0);
    for (int i = 0; i < 16; ++i) writeTexture("texture" + std::to_string(i) + ".png", kTextureSide, i);
    Vesk::DriverFileSystem::initialise();
    Vesk::DriverPlatform::initialise();
    if (DriverGraphics::initialise() != 0) {
      Vesk::log(Vesk::LOG_ERROR, "draw_queue: no GL context\n");
      return;
    }
    DriverGraphics2d::initialise();
    graphics = DriverGraphics::getSingleton();
    drawing = DriverGraphics2d::getSingleton();
    for (int i = 0; i < 16; ++i) textures.push_back(drawing->loadTexture("texture" + std::to_string(i) + ".png"));
  }

  // A side x side texture of a pattern that differs per seed.
  void writeTexture(const std::string& name, uint32_t side, int seed) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * side * 4u);
    for (std::size_t p = 0; p < pixels.size(); ++p)
      pixels[p] = static_cast<uint8_t>(p * 7 + static_cast<std::size_t>(seed) * 40);
    std::vector<uint8_t> file;
    Vesk::encodePngRgb(pixels.data(), side, side, file);
    root.write(name, std::string(file.begin(), file.end()));
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::EglHeadlessView view;
  Vesk::Platform::ScopedHost installedHost;
  Vesk::Platform::ScopedGlView installedView;
};

void frame(Stage& stage, const std::vector<uint32_t>& textures, int32_t quads) {
  stage.graphics->beginFrame(Vesk::Vector3(1.0f));
  QuadScene::queue(*stage.drawing, textures, quads);
  stage.drawing->flushRenderQueue();
  stage.graphics->endFrame();
}

void QueueAndFlush(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (stage.drawing == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  const auto quads = static_cast<int32_t>(state.range(0));
  const std::vector<uint32_t> textures(stage.textures.begin(), stage.textures.begin() + state.range(1));
  frame(stage, textures, quads);  // the first frame warms the caches and the driver
  for (auto _ : state) frame(stage, textures, quads);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["binds_per_frame"] = static_cast<double>(stage.drawing->getLastFlushTextureBinds());
  state.SetLabel(std::to_string(quads) + " quads, " + std::to_string(state.range(1)) + " textures, 640x960");
}

double highest(const std::vector<double>& runs) {
  double highest = runs.front();
  for (double run : runs) highest = run > highest ? run : highest;
  return highest;
}

BENCHMARK(QueueAndFlush)
    ->ArgsProduct({{1000, 5000}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("best", VeskBench::best)
    ->ComputeStatistics("best_fps", highest)
    ->ReportAggregatesOnly(true);

}  // namespace
