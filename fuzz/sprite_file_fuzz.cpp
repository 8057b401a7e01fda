// The sprite file reader over arbitrary bytes, against a loaded texture and a
// failed one (size 0). Seeds: any ".sdat" the sprite writer makes, e.g.
//   build/fuzz/tools/sprite_writer/sprite_writer hero.txt seeds/sprite_file/hero
#include <cstdint>
#include <cstring>
#include <vector>

#include "components/sprite_data.h"
#include "drivers/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file cache's layout: the bytes and one NUL that size does not count.
  std::vector<uint8_t> bytes(size + 1, 0);
  if (size != 0) std::memcpy(bytes.data(), data, size);
  Vesk::t_FileEntry file;
  file.data = bytes.data();
  file.size = static_cast<uint32_t>(size);
  for (const uint32_t side : {64u, 0u}) {
    SpriteData sprite("fuzz");
    sprite.read(file, side, side / 2);
    for (const SpriteAnimation& animation : sprite.getAnimations()) {
      if (animation.frames.size() != static_cast<std::size_t>(animation.frameCount)) __builtin_trap();
    }
  }
  return 0;
}
