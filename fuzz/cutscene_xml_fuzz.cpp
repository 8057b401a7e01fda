// Cutscene files over arbitrary bytes: loaded and bound by a fresh cutscene
// manager of the running engine, as a scene's cutscene files are.
#include <cstdint>

#include "cutscene/cutscene.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::get().bundleFile("scenes/fuzz/fuzz.xml", data, size);
  Vesk::Cutscene cutscene;
  if (cutscene.loadFile("scenes/fuzz/fuzz.xml")) cutscene.bind();
  return 0;
}
