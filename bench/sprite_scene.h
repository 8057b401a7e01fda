// The bundle and the headless engine shared by the sprite benchmarks: a
// temporary bundle of one scene ("bench") drawn on a 640 x 960 view (the
// logical 320 x 480 screen at scale factor 2) with one 16 x 16 sprite
// ("disc", animation "still"), the default texture, and the demo bundle's
// helpers that the engine's Lua texts call; then the engine launched on it
// with the game state, stepped one frame at a time on the virtual clock.
// Also counts heap allocations through operator new.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "engine/app_shell.h"
#include "engine/script_state.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/headless_host.h"
#include "sprite_writer.h"

namespace SpriteScene {

inline std::atomic<uint64_t> allocations{0};

inline void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Files of the scene folder, relative to "scenes/bench/".
struct SceneFiles {
  std::string script;    // "bench.lua"
  std::string entities;  // "entities/bench.xml", may be empty
};

// Empty on success, else what went wrong.
inline std::string makeBundle(const std::filesystem::path& bundle, const SceneFiles& scene) {
  write(bundle / "config.txt", "scene bench\nwidth 640\nheight 960\nluaext lua\nxmlext xml\n");
  std::error_code error;
  std::filesystem::create_directories(bundle / "scenes/common", error);
  std::filesystem::copy_file(std::filesystem::path(VESK_DEMO_DATA_DIR) / "scenes/common/helpers.lua",
                             bundle / "scenes/common/helpers.lua", error);
  if (error) return "cannot copy the demo's helpers: " + error.message();
  write(bundle / "scenes/bench/bench.lua", scene.script);
  std::filesystem::create_directories(bundle / "scenes/bench/entities");
  if (!scene.entities.empty()) write(bundle / "scenes/bench/entities/bench.xml", scene.entities);

  std::string problem;
  Vesk::Tools::SpriteSheetDescription white;
  if (!Vesk::Tools::parseSpriteDescription("sheet 8 8\nbackground 255 255 255 255\n", white, problem)) return problem;
  write(bundle / "textures/white.png", Vesk::Tools::encodeSheetPng(white));
  // A square of 16 x 16 centred on its entity, with a centre of another
  // colour; every sprite draws it blended.
  const char* description =
      "sheet 16 16\n"
      "animation still\n"
      "frame 100 offset -8 -8 rect 0 0 16 16 fill 255 216 51 255\n"
      "animation body\n"
      "frame 100 rect 2 2 12 12 fill 80 102 200 255\n";
  Vesk::Tools::SpriteSheetDescription disc;
  if (!Vesk::Tools::parseSpriteDescription(description, disc, problem)) return problem;
  std::filesystem::create_directories(bundle / "sprites");
  if (!Vesk::Tools::writeSprite(disc, (bundle / "sprites/disc").string(), false, problem)) return problem;
  return "";
}

// The engine on the bundle, headless; frame() runs one tick.
class Stage {
 public:
  explicit Stage(const SceneFiles& scene)
      : bundle(std::filesystem::path(folder.path()) / "bundle"),
        problem(makeBundle(bundle, scene)),
        folders{bundle.string(), (std::filesystem::path(folder.path()) / "documents").string()} {
    if (problem.empty()) problem = Vesk::Platform::prepareHostFolders(folders);
    if (!problem.empty()) return;
    host = std::make_unique<Vesk::Platform::HeadlessHost>(folders);
    installedHost = std::make_unique<Vesk::Platform::ScopedHost>(*host);
    installedView = std::make_unique<Vesk::Platform::ScopedGlView>(view);
    shell = std::make_unique<Vesk::AppShell>();
    if (shell->launch([] { return std::make_unique<ScriptState>(); }) != 0) problem = "the engine failed to start";
  }
  ~Stage() {
    shell.reset();
    installedView.reset();
    installedHost.reset();
  }

  // Empty when the engine runs.
  const std::string& error() const { return problem; }

  void frame() {
    host->advanceFrame();
    shell->refresh();
  }

 private:
  Vesk::Platform::TemporaryFolder folder;
  std::filesystem::path bundle;
  std::string problem;
  Vesk::Platform::HostFolders folders;
  Vesk::Platform::EglHeadlessView view{640, 960};
  std::unique_ptr<Vesk::Platform::HeadlessHost> host;
  std::unique_ptr<Vesk::Platform::ScopedHost> installedHost;
  std::unique_ptr<Vesk::Platform::ScopedGlView> installedView;
  std::unique_ptr<Vesk::AppShell> shell;
};

}  // namespace SpriteScene

// Every heap allocation through operator new, aligned or not, is counted.
// These replace the global operators, so each program includes this header in
// one file only.
void* operator new(std::size_t size) {
  SpriteScene::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  SpriteScene::allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
