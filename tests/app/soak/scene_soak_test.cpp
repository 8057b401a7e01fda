// 200 scene switches of the demo bundle in one process: the resident memory
// at the end is within 10 % of that after the first 20 switches, and the
// process holds the same file descriptors as then. The switches cycle through
// the bundle's scenes (each saves the game, loads its files, sprites and
// scripts, and replaces the Lua state); two frames follow each.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "engine/app_shell.h"
#include "engine/engine.h"
#include "engine/script_state.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"

// Freed memory goes back to use at once, so the resident size settles once
// the scenes have been seen; every other check of the sanitizers stays on.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

namespace {

// Resident memory in bytes.
std::size_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The open file descriptors and what each names.
std::set<std::string> openDescriptors() {
  std::set<std::string> open;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return open;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    char target[512] = {};
    const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
    open.insert(name + " -> " + (length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?"));
  }
  ::closedir(folder);
  return open;
}

TEST(SceneSoak, TwoHundredSwitchesKeepMemoryAndFileDescriptorsLevel) {
  Vesk::Platform::TemporaryFolder documents;
  Vesk::Platform::FakeHost host;
  host.setBundleFolder(DEMO_BUNDLE);
  host.setDocumentsFolder(documents.path());
  const Vesk::Platform::ScopedHost installedHost(host);
  Vesk::Platform::EglHeadlessView view(320, 480);
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  testing::internal::CaptureStdout();
  ASSERT_EQ(shell.launch([] { return std::make_unique<ScriptState>(); }), 0);
  shell.refresh();

  const char* const scenes[] = {"meadow", "grove", "titlescreen"};
  constexpr int kSwitches = 200;
  constexpr int kSettled = 20;
  std::size_t settledBytes = 0;
  std::set<std::string> settledDescriptors;
  for (int i = 1; i <= kSwitches; ++i) {
    Vesk::Engine::getSingleton()->switchScene(scenes[i % 3], false);
    shell.refresh();
    shell.refresh();
    if (i == kSettled) {
      settledBytes = residentBytes();
      settledDescriptors = openDescriptors();
    }
  }
  const std::size_t endBytes = residentBytes();
  const std::set<std::string> endDescriptors = openDescriptors();
  const std::string logged = testing::internal::GetCapturedStdout();

  EXPECT_EQ(Vesk::Engine::getSingleton()->getSceneName(), scenes[kSwitches % 3]);
  int loads = 0;
  for (std::size_t at = logged.find("Loading scene: "); at != std::string::npos;
       at = logged.find("Loading scene: ", at + 1)) {
    ++loads;
  }
  EXPECT_EQ(loads, 1 + kSwitches);  // the first scene, then every switch
  ASSERT_GT(settledBytes, 0u);
  std::printf("resident after %d switches: %.1f MB; after %d: %.1f MB (%+.1f %%); file descriptors: %zu, then %zu\n",
              kSettled, static_cast<double>(settledBytes) / 1e6, kSwitches, static_cast<double>(endBytes) / 1e6,
              100.0 * (static_cast<double>(endBytes) / static_cast<double>(settledBytes) - 1.0),
              settledDescriptors.size(), endDescriptors.size());
  EXPECT_LE(static_cast<double>(endBytes), 1.1 * static_cast<double>(settledBytes));
  EXPECT_EQ(endDescriptors, settledDescriptors);
}

}  // namespace
