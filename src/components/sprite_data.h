// One loaded sprite: a sheet of frames cut from one texture, grouped into
// named animations, read from a sprite file (".sdat"). The sprite manager owns
// every SpriteData and hands the same one to every sprite instance showing it;
// instances count their references, and only the manager deletes (see
// sprite_manager.h). Sprite and animation names are case-blind: both are kept
// in lower case. Main thread only.
//
// The file, all little-endian: 6 header bytes and a u32 (skipped, whatever a
// writer filled them with), the animation count (u32), then per animation a
// 32-byte name field (text up to its first zero byte), the frame count (u32),
// a density byte (the divisor of the frames' pixel sizes and offsets when
// drawn) and 28-byte frame records of seven s32: duration in ms, offset x and
// y, then x, y (from the top row), w and h of the frame in the texture. Reads
// past the end give zeros (with the stream's warning); counts are cut to what
// the bytes left can hold, so a damaged count never allocates more than the
// file could describe.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/graphics2d_records.h"
#include "engine/vector3.h"

namespace Vesk {
struct t_FileEntry;
}

struct SpriteFrame {
  int32_t duration = 0;          // milliseconds
  Vesk::Vector3 offset;          // (offsetX, offsetY, 0), texture pixels, from the sprite's origin
  Vesk::Vector3 size;            // (w, h, 0), texture pixels
  Vesk::Vector3 uvTopLeft;       // (uLeft, vTop, 0); v counted upward from the texture's bottom
  Vesk::Vector3 uvBottomRight;   // (uRight, vBottom, 0); vBottom < vTop
};

struct SpriteAnimation {
  std::vector<SpriteFrame> frames;
  float duration = 0.0f;  // seconds: the sum of the frame durations / 1000
  float scale = 1.0f;     // 1 / density (a density of 0 counts as 1)
  int32_t frameCount = 0;
};

class SpriteData {
 public:
  // Bytes of the smallest animation record (a name, a frame count and a
  // density byte, no frames) and of one frame record.
  static constexpr uint32_t kAnimationRecordSize = 37;
  static constexpr uint32_t kFrameRecordSize = 28;
  static constexpr int kNameFieldLength = 32;
  static constexpr std::size_t kMaxNameLength = 31;

  // An empty sprite (no animations, no texture) of that name, lower-cased.
  explicit SpriteData(std::string_view spriteName);
  // Deletes the texture through the 2-D drawing driver (when both exist).
  ~SpriteData();
  SpriteData(const SpriteData&) = delete;
  SpriteData& operator=(const SpriteData&) = delete;

  // Reads the animations from a sprite file's bytes, for a texture of that
  // size in pixels: texture coordinates are the frame's pixels over the size,
  // and 0 on an axis whose size is 0 (a texture that failed to load). Replaces
  // what was read before. Returns false when the file ends before the
  // records it announces (what it holds is still read).
  bool read(const Vesk::t_FileEntry& file, uint32_t textureWidth, uint32_t textureHeight);
  // The texture id from the 2-D drawing driver, which this data now owns.
  void setTexture(uint32_t id) { texture = id; }

  // The lower-case name. Valid as long as the data.
  const std::string& getName() const { return name; }
  int32_t getAnimationCount() const { return animationCount; }
  // The animation of that name (compared in lower case), or null. Borrowed:
  // valid as long as the data.
  const SpriteAnimation* getAnimation(std::string_view animationName) const;
  // In file order. Borrowed as above.
  const std::vector<SpriteAnimation>& getAnimations() const { return animations; }
  uint32_t getTexture() const { return texture; }

  // The number of sprite instances that hold this data. release never
  // deletes, also not at 0.
  int32_t getRefCount() const { return refCount; }
  void addRef() { ++refCount; }
  void release() { --refCount; }

  // ASCII letters lowered; every other byte as it is.
  static std::string toLowerCase(std::string_view text);

 private:
  std::string name;
  int32_t animationCount = 0;
  std::vector<SpriteAnimation> animations;
  // Lower-case name to an index into animations; a later animation of the
  // same name replaces an earlier one.
  std::map<std::string, std::size_t, std::less<>> byName;
  uint32_t texture = Vesk::kNoTexture;
  int32_t refCount = 0;
};
