// The configuration text "config.txt" over arbitrary bytes, read through the
// file cache as the engine reads it, then asked for values of every kind.
#include <cstdint>

#include "services/config_file.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::get().bundleFile("fuzz_config.txt", data, size);
  Vesk::ConfigFile config("fuzz_config.txt", true);
  config.get("scene", "titlescreen");
  config.get("width", 320.0f);
  config.get("demo", false);
  config.get("", "");
  return 0;
}
