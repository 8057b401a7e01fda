// The engine's whole frame tick over 1,000 entities from an entity file, each
// with a sprite and two more components (an event listener and a fade-near
// that reads its distance from a point every late update), on the headless
// view: the tick, the draw-queue build and its flush. The entities lie
// outside the view, so GL clips every quad and no pixel is drawn. Measured
// twice, in alternating runs: with the software GPU (Mesa's llvmpipe, which
// transforms the flushed vertices on the calling thread and clears and
// submits the frame from it), and without it, GL's clear, draw and flush
// calls handed to no GPU, which leaves the engine's own work.
// After 60 untimed ticks, five runs of 300 ticks per way; prints for each the
// best run's time per tick, the main thread's processor time per tick in its
// best run (on a shared machine the steadier figure: it leaves out the time
// the thread waits for a processor) and the most heap allocations (operator
// new) per tick of any run:
//   engine-tick entities=1000 gpu=<llvmpipe|none> us_per_tick=<t> cpu_us_per_tick=<c> allocations_per_tick=<a>
#include <GLES/gl.h>
#include <dlfcn.h>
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

bool useGpu = true;

// GL's own definition of a call that the program defines over it.
template <typename Call>
Call glCall(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// Processor time of the calling thread.
double threadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct Figures {
  double microsecondsPerTick = 0.0;
  double processorMicrosecondsPerTick = 0.0;
  double allocationsPerTick = 0.0;
};

void measure(SpriteScene::Stage& stage, Figures& best, bool first) {
  const uint64_t before = SpriteScene::allocations.load();
  const double processorStart = threadMicroseconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTicks; ++i) stage.frame();
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  const double perTick = elapsed.count() / kTicks;
  const double processorPerTick = (threadMicroseconds() - processorStart) / kTicks;
  if (first || perTick < best.microsecondsPerTick) best.microsecondsPerTick = perTick;
  if (first || processorPerTick < best.processorMicrosecondsPerTick) {
    best.processorMicrosecondsPerTick = processorPerTick;
  }
  const double allocationsPerTick = static_cast<double>(SpriteScene::allocations.load() - before) / kTicks;
  if (first || allocationsPerTick > best.allocationsPerTick) best.allocationsPerTick = allocationsPerTick;
}

void print(const char* gpu, const Figures& figures) {
  std::printf("engine-tick entities=%d gpu=%s us_per_tick=%.1f cpu_us_per_tick=%.1f allocations_per_tick=%.2f\n",
              kEntities, gpu, figures.microsecondsPerTick, figures.processorMicrosecondsPerTick,
              figures.allocationsPerTick);
}

}  // namespace

// The GL calls that hand work to the GPU (clear, draw, flush), which the
// program defines over GL's own: they go on to GL's while the GPU works, and
// do nothing otherwise.
extern "C" void glClear(GLbitfield mask) {
  static const auto call = glCall<void (*)(GLbitfield)>("glClear");
  if (useGpu && call != nullptr) call(mask);
}

extern "C" void glFlush() {
  static const auto call = glCall<void (*)()>("glFlush");
  if (useGpu && call != nullptr) call();
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto call = glCall<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  if (useGpu && call != nullptr) call(mode, first, count);
}

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  static const auto call = glCall<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  if (useGpu && call != nullptr) call(mode, count, type, indices);
}

int main() {
  // The entities are unnamed, so no entity file makes the scene's table of
  // named entities, which their delete scripts clear.
  SpriteScene::Stage stage({"scene = {}\nfunction start() end\n", kEntityFile});
  if (!stage.error().empty()) {
    std::fprintf(stderr, "bench_sprite_tick: %s\n", stage.error().c_str());
    return 1;
  }
  for (int i = 0; i < 60; ++i) stage.frame();
  Figures withGpu;
  Figures withoutGpu;
  for (int run = 0; run < kRuns; ++run) {
    useGpu = true;
    measure(stage, withGpu, run == 0);
    useGpu = false;
    measure(stage, withoutGpu, run == 0);
  }
  useGpu = true;
  print("llvmpipe", withGpu);
  print("none", withoutGpu);
  return 0;
}
