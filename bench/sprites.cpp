// The sprite scene of the peer framework's benchmark, run by the whole engine
// headless: N sprite entities made by a scene script, each 16 x 16 points of
// one 16 x 16 texture on the 320 x 480 logical screen drawn at 640 x 960
// pixels (scale factor 2), moved by the script every frame with its own fixed
// step and bouncing at the edges (fixed seed). After 60 untimed frames it
// times 600 frames (script, tick, draw, present) on the wall clock and prints
//   engine-sprites N=<n> frames=<f> seconds=<s> fps=<fps>
// then a line with the heap allocations (operator new) per timed frame.
// A standalone driver, so the peer's harness can run it beside the peer:
//   bench_sprites --n 2000 [--mode sprites] [--frames 600] [--warmup 60] [--screenshot PATH]
#include <GLES/gl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "drivers/app_shell.h"
#include "drivers/graphics_driver.h"
#include "game/script_state.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/headless_host.h"
#include "sprite_writer.h"

namespace {

std::atomic<uint64_t> allocations{0};

struct Options {
  long sprites = 500;
  long frames = 600;
  long warmup = 60;
  std::string mode = "sprites";
  std::string screenshot;
};

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "bench_sprites: %s\nusage: bench_sprites --n N [--mode sprites] [--frames F] [--warmup W] "
               "[--screenshot PATH]\n", problem);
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

void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The scene script: a Park-Miller generator gives every sprite its start and
// step, the same for every run; the frame hook moves them once per tick.
std::string sceneScript(long sprites) {
  return "local N = " + std::to_string(sprites) + R"(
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

// A bundle of one scene: config, the default texture, the sprite, the script,
// and the demo bundle's helpers that the engine's Lua texts call.
bool makeBundle(const std::filesystem::path& bundle, long sprites) {
  std::filesystem::create_directories(bundle / "scenes/common");
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(VESK_DEMO_DATA_DIR) / "scenes/common/helpers.lua",
                             bundle / "scenes/common/helpers.lua", error);
  if (error) return false;
  write(bundle / "config.txt", "scene sprites\nwidth 640\nheight 960\nluaext lua\nxmlext xml\n");
  write(bundle / "scenes/sprites/sprites.lua", sceneScript(sprites));
  std::filesystem::create_directories(bundle / "scenes/sprites/entities");
  std::filesystem::create_directories(bundle / "textures");
  std::filesystem::create_directories(bundle / "sprites");
  std::string problem;
  Vesk::Tools::SpriteSheetDescription white;
  if (!Vesk::Tools::parseSpriteDescription("sheet 8 8\nbackground 255 255 255 255\n", white, problem)) return false;
  write(bundle / "textures/white.png", Vesk::Tools::encodeSheetPng(white));
  // A square of 16 x 16 with a centre of another colour; every sprite draws
  // it blended.
  const char* description =
      "sheet 16 16\n"
      "animation still\n"
      "frame 100 offset -8 -8 rect 0 0 16 16 fill 255 216 51 255\n"
      "animation body\n"
      "frame 100 rect 2 2 12 12 fill 80 102 200 255\n";
  Vesk::Tools::SpriteSheetDescription disc;
  if (!Vesk::Tools::parseSpriteDescription(description, disc, problem)) return false;
  return Vesk::Tools::writeSprite(disc, (bundle / "sprites/disc").string(), false, problem);
}

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  Vesk::Platform::TemporaryFolder folder;
  const std::filesystem::path bundle = std::filesystem::path(folder.path()) / "bundle";
  if (!makeBundle(bundle, options.sprites)) usage("cannot write the bundle");

  Vesk::Platform::HostFolders folders{bundle.string(), (std::filesystem::path(folder.path()) / "documents").string()};
  if (const std::string problem = Vesk::Platform::prepareHostFolders(folders); !problem.empty()) usage(problem.c_str());
  Vesk::Platform::HeadlessHost host(folders);
  const Vesk::Platform::ScopedHost installedHost(host);
  Vesk::Platform::EglHeadlessView view(640, 960);
  const Vesk::Platform::ScopedGlView installedView(view);

  Vesk::AppShell shell;
  if (shell.launch([] { return std::make_unique<ScriptState>(); }) != 0) usage("the engine failed to start");
  auto frame = [&] {
    host.advanceFrame();
    shell.refresh();
  };
  for (long i = 0; i < options.warmup; ++i) frame();
  glFinish();

  const uint64_t allocationsBefore = allocations.load();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < options.frames; ++i) frame();
  glFinish();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const uint64_t allocated = allocations.load() - allocationsBefore;

  std::printf("engine-sprites N=%ld frames=%ld seconds=%.4f fps=%.1f\n", options.sprites, options.frames,
              seconds.count(), static_cast<double>(options.frames) / seconds.count());
  std::printf("engine-info N=%ld allocations_per_frame=%.2f\n", options.sprites,
              static_cast<double>(allocated) / static_cast<double>(options.frames));
  if (!options.screenshot.empty()) {
    Vesk::DriverGraphics::getSingleton()->requestScreenshot(options.screenshot);
    frame();
  }
  std::fflush(stdout);
  return 0;
}
