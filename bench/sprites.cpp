// The sprite scene of the peer framework's benchmark, run by the whole engine
// headless: N sprite entities made by a scene script, each 16 x 16 points of
// one 16 x 16 texture on the 320 x 480 logical screen drawn at 640 x 960
// pixels (scale factor 2), moved by the script every frame with its own fixed
// step and bouncing at the edges (fixed seed). After 60 untimed frames it
// times 600 frames (script, tick, draw, present) on the wall clock, waiting
// for the GL work of the last one, and prints
//   engine-sprites N=<n> frames=<f> seconds=<s> fps=<fps>
// then the heap allocations (operator new) per timed frame.
// A standalone driver, so the peer's harness can run it beside the peer:
//   bench_sprites --n 2000 [--mode sprites] [--frames 600] [--warmup 60] [--screenshot PATH]
#include <GLES/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drivers/graphics_driver.h"
#include "sprite_scene.h"

namespace {

struct Options {
  long sprites = 500;
  long frames = 600;
  long warmup = 60;
  std::string mode = "sprites";
  std::string screenshot;
};

[[noreturn]] void usage(const std::string& problem) {
  std::fprintf(stderr, "bench_sprites: %s\nusage: bench_sprites --n N [--mode sprites] [--frames F] [--warmup W] "
               "[--screenshot PATH]\n", problem.c_str());
  std::exit(2);
}

long count(const char* text, bool allowZero) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || (value == 0 && !allowZero)) usage("bad number");
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value");
      return argv[++i];
    };
    if (arg == "--n") options.sprites = count(value(), true);
    else if (arg == "--frames") options.frames = count(value(), false);
    else if (arg == "--warmup") options.warmup = count(value(), true);
    else if (arg == "--mode") options.mode = value();
    else if (arg == "--screenshot") options.screenshot = value();
    else usage("unknown argument");
  }
  // The engine has one way to draw sprites; the peer's batch mode runs the
  // same scene.
  if (options.mode != "sprites" && options.mode != "batch") usage("mode must be sprites or batch");
  return options;
}

// A Park-Miller generator gives every sprite its start and step, the same for
// every run; the frame hook moves them once per tick.
std::string sceneScript(long sprites) {
  return "local N = " + std::to_string(sprites) + R"(
-- The table of named entities, which entity files would have made.
scene = {}
local es, xs, ys, vxs, vys = {}, {}, {}, {}, {}
local seed = 20240601
local function random()
  seed = (seed * 16807) % 2147483647
  return seed / 2147483647
end
local maxx, maxy = 320 - 16, 480 - 16
function start()
  local engine = Vesk.Engine:getSingleton()
  for i = 1, N do
    es[i] = engine:createSpriteEntity("s" .. i, "disc", "still")
    xs[i] = random() * maxx
    ys[i] = random() * maxy
    local speed = 0.25 + 1.25 * random()
    local angle = random() * 2 * math.pi
    vxs[i] = speed * math.cos(angle)
    vys[i] = speed * math.sin(angle)
  end
end
function sceneUpdate(step)
  for i = 1, N do
    local x, y = xs[i] + vxs[i], ys[i] + vys[i]
    if x < 0 then x = -x; vxs[i] = -vxs[i] elseif x > maxx then x = 2 * maxx - x; vxs[i] = -vxs[i] end
    if y < 0 then y = -y; vys[i] = -vys[i] elseif y > maxy then y = 2 * maxy - y; vys[i] = -vys[i] end
    xs[i], ys[i] = x, y
    es[i]:setPosition(x - 160 + 8, 240 - 8 - y, 0)
  end
end
)";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  SpriteScene::Stage stage({sceneScript(options.sprites), ""});
  if (!stage.error().empty()) usage(stage.error());
  for (long i = 0; i < options.warmup; ++i) stage.frame();
  glFinish();

  const uint64_t allocationsBefore = SpriteScene::allocations.load();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < options.frames; ++i) stage.frame();
  glFinish();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const uint64_t allocated = SpriteScene::allocations.load() - allocationsBefore;

  std::printf("engine-sprites N=%ld frames=%ld seconds=%.4f fps=%.1f\n", options.sprites, options.frames,
              seconds.count(), static_cast<double>(options.frames) / seconds.count());
  std::printf("engine-info N=%ld allocations_per_frame=%.2f\n", options.sprites,
              static_cast<double>(allocated) / static_cast<double>(options.frames));
  if (!options.screenshot.empty()) {
    Vesk::DriverGraphics::getSingleton()->requestScreenshot(options.screenshot);
    stage.frame();
  }
  std::fflush(stdout);
  return 0;
}
