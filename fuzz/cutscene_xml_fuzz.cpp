// Cutscene files over arbitrary bytes: loaded and bound by a fresh cutscene
// manager of the running engine, as a scene's cutscene files are. Each input
// gets a fresh script state first, as each scene does: the manager registers
// its script units into the state, and one state kept for every input would
// grow with each, and with it the cost of every later teardown.
#include <cstdint>

#include "cutscene/cutscene.h"
#include "fuzz_world.h"
#include "services/lua_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::get().bundleFile("scenes/fuzz/fuzz.xml", data, size);
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) lua->resetState();
  Vesk::Cutscene cutscene;
  if (cutscene.loadFile("scenes/fuzz/fuzz.xml")) cutscene.bind();
  return 0;
}
