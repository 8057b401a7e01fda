// Point files over arbitrary text: every record the reader takes becomes a
// named point; nothing reads outside the text.
#include <cstdint>
#include <string_view>

#include "world/position_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Vesk::PositionManager::initialise() == 0;
  if (!started) __builtin_trap();
  Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton();
  positions->loadPointText(std::string_view(reinterpret_cast<const char*>(data), size), "", "fuzz.pnt");
  positions->clear();
  return 0;
}
