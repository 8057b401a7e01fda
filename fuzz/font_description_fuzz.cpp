// Font descriptions over arbitrary bytes: the XML of a bitmap font read as
// the font manager reads it.
#include <cstdint>

#include "components/bitmap_font.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::get().bundleFile("fonts/fuzz.fnt", data, size);
  const BitmapFont font("fonts/fuzz.fnt");
  static_cast<void>(font);
  return 0;
}
