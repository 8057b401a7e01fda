// What the fuzz targets of the engine's readers run in: a fake host whose
// bundle lies in a temporary folder, and the engine started once over the
// recording fakes of the device drivers. A target writes the bytes it gets
// as a bundle file and lets the reader load it as the game would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/fake/fake_engine_world.h"
#include "services/file_system.h"

class FuzzWorld : public FakeEngineWorld {
 public:
  // The world of this process, started on first use.
  static FuzzWorld& get() {
    static FuzzWorld world;
    return world;
  }

  // Writes the bytes as the bundle file of that name and empties the file
  // cache, so the next load reads them.
  void bundleFile(const std::string& name, const uint8_t* data, std::size_t size) {
    root.write("bundle/" + name, std::string(reinterpret_cast<const char*>(data), size));
    if (Vesk::DriverFileSystem* files = Vesk::DriverFileSystem::getSingleton()) files->releaseAll();
  }

  FuzzWorld(const FuzzWorld&) = delete;
  FuzzWorld& operator=(const FuzzWorld&) = delete;

 private:
  FuzzWorld() {
    root.write("bundle/config.txt", "luaext lua\n");
    if (Vesk::Engine::initialise("fuzz", fakeDriverParts()) != 0) __builtin_trap();
  }
  ~FuzzWorld() { Vesk::Engine::stopAll(); }
};
