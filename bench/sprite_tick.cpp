// The engine's whole frame tick over 1,000 entities from an entity file, each
// with a sprite and two more components (an event listener and a fade-near
// that reads its distance from a point every late update), on the headless
// view: the tick, the draw-queue build and its flush. The entities lie
// outside the view, so GL clips every quad and no pixel is drawn: the figure
// is the engine's own work, not the rasteriser's. After 60 untimed ticks,
// five runs of 300 ticks; prints the best run's time per tick, the main
// thread's processor time per tick in its best run (on a shared machine the
// steadier figure: it leaves out the time the thread waits for a processor)
// and the heap allocations (operator new) per tick:
//   engine-tick entities=1000 us_per_tick=<t> cpu_us_per_tick=<c> allocations_per_tick=<a>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "sprite_scene.h"

namespace {

constexpr int kEntities = 1000;
constexpr int kTicks = 300;
constexpr int kRuns = 5;

const char* kEntityFile =
    "<MultipleEntities number=\"1000\">\n"
    "  <Position><Vector x=\"5000\" y=\"5000\"/></Position>\n"
    "  <Components>\n"
    "    <Sprite><Type>disc</Type><State>still</State></Sprite>\n"
    "    <EventListener/>\n"
    "    <FadeNear><Vector/><Near><Distance>10</Distance></Near><Far><Distance>20</Distance></Far></FadeNear>\n"
    "  </Components>\n"
    "</MultipleEntities>\n";

// Processor time of the calling thread.
double threadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

}  // namespace

int main() {
  SpriteScene::Stage stage({"function start() end\n", kEntityFile});
  if (!stage.error().empty()) {
    std::fprintf(stderr, "bench_sprite_tick: %s\n", stage.error().c_str());
    return 1;
  }
  for (int i = 0; i < 60; ++i) stage.frame();
  double best = 0.0;
  double bestProcessor = 0.0;
  uint64_t allocated = 0;
  for (int run = 0; run < kRuns; ++run) {
    const uint64_t before = SpriteScene::allocations.load();
    const double processorStart = threadMicroseconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) stage.frame();
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const double perTick = elapsed.count() / kTicks;
    const double processorPerTick = (threadMicroseconds() - processorStart) / kTicks;
    if (run == 0 || perTick < best) best = perTick;
    if (run == 0 || processorPerTick < bestProcessor) bestProcessor = processorPerTick;
    allocated = SpriteScene::allocations.load() - before;
  }
  std::printf("engine-tick entities=%d us_per_tick=%.1f cpu_us_per_tick=%.1f allocations_per_tick=%.2f\n", kEntities,
              best, bestProcessor, static_cast<double>(allocated) / kTicks);
  return 0;
}
