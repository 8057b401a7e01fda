// The sprite file reader over arbitrary bytes, against a loaded texture and a
// failed one (size 0). Seeds: any ".sdat" the sprite writer makes, e.g.
//   build/fuzz/tools/sprite_writer/sprite_writer hero.txt seeds/sprite_file/hero
#include <cstdint>

#include "fuzz_file.h"
#include "components/sprite_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFile fuzzed(data, size);
  const Vesk::t_FileEntry& file = fuzzed.entry;
  for (const uint32_t side : {64u, 0u}) {
    SpriteData sprite("fuzz");
    sprite.read(file, side, side / 2);
    for (const SpriteAnimation& animation : sprite.getAnimations()) {
      if (animation.frames.size() != static_cast<std::size_t>(animation.frameCount)) __builtin_trap();
    }
  }
  return 0;
}
