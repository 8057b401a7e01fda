/*
 * Parses a sprite file into animations and their frames, and finds animations by name without
 * regard to ASCII case. read walks the stream once in file order, cuts each announced count to
 * what the remaining bytes can hold, and turns pixel rectangles into texture coordinates through
 * readFrame. The lower-cased names it stores in byName are what getAnimation searches. Calling
 * read again replaces the animations, so pointers obtained earlier no longer hold.
 */
#include "components/sprite_data.h"

#include <algorithm>

#include "drivers/file_system.h"
#include "drivers/graphics2d_driver.h"
#include "engine/stream.h"

namespace {

// Bytes of the file not read yet.
uint32_t bytesLeft(const Vesk::t_FileEntry& file, const Vesk::Stream& stream) {
  // The comparison guards an unsigned subtraction: at position 104 in a 100-byte file the
  // difference would wrap to a huge number instead of giving 0.
  return stream.getPosition() < file.size ? file.size - stream.getPosition() : 0;
}

// The pixel coordinate over the texture's side; 0 for a side of 0.
float perSide(int32_t pixels, uint32_t side) {
  return side != 0 ? static_cast<float>(pixels) / static_cast<float>(side) : 0.0f;
}

// The reads must keep this order, as each one moves the stream on.
SpriteFrame readFrame(Vesk::Stream& stream, uint32_t textureWidth, uint32_t textureHeight) {
  SpriteFrame frame;
  frame.duration = stream.readInt32();
  const int32_t offsetX = stream.readInt32();
  const int32_t offsetY = stream.readInt32();
  const int32_t x = stream.readInt32();
  const int32_t y = stream.readInt32();
  const int32_t w = stream.readInt32();
  const int32_t h = stream.readInt32();
  frame.offset = {static_cast<float>(offsetX), static_cast<float>(offsetY), 0.0f};
  frame.size = {static_cast<float>(w), static_cast<float>(h), 0.0f};
  const float uLeft = perSide(x, textureWidth);
  // File rows count from the top but v counts from the bottom. In a 256 by 128 texture, a 32 by 32
  // frame at (64, 32) gets u 0.25 to 0.375 and v 0.75 down to 0.5.
  const float vTop = textureHeight != 0 ? 1.0f - perSide(y, textureHeight) : 0.0f;
  frame.uvTopLeft = {uLeft, vTop, 0.0f};
  frame.uvBottomRight = {uLeft + perSide(w, textureWidth), vTop - perSide(h, textureHeight), 0.0f};
  return frame;
}

}  // namespace

SpriteData::SpriteData(std::string_view spriteName) : name(toLowerCase(spriteName)) {}

SpriteData::~SpriteData() {
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  if (drawing != nullptr && texture != Vesk::kNoTexture) drawing->deleteTexture(texture);
}

std::string SpriteData::toLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only A to Z change, independent of the locale, so the bytes of UTF-8 letters stay intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool SpriteData::read(const Vesk::t_FileEntry& file, uint32_t textureWidth, uint32_t textureHeight) {
  animations.clear();
  byName.clear();
  Vesk::Stream stream(file);
  stream.skip(6);
  stream.readUInt32();
  const uint32_t announced = stream.readUInt32();
  bool whole = stream.getPosition() <= file.size;
  // With 100 bytes left, 100 / 37 allows 2 animations; an announced 5 is cut to 2 and the result
  // becomes false.
  const uint32_t count = std::min(announced, bytesLeft(file, stream) / kAnimationRecordSize);
  whole = whole && count == announced;
  animationCount = static_cast<int32_t>(count);
  animations.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    SpriteAnimation& animation = animations[i];
    std::string animationName = stream.readString(kNameFieldLength, false);
    if (animationName.size() > kMaxNameLength) animationName.resize(kMaxNameLength);
    byName[toLowerCase(animationName)] = i;

    const uint32_t frameCount = stream.readUInt32();
    const uint8_t density = stream.readUInt8();
    animation.scale = 1.0f / static_cast<float>(density != 0 ? density : 1);
    const uint32_t framesHeld = std::min(frameCount, bytesLeft(file, stream) / kFrameRecordSize);
    whole = whole && framesHeld == frameCount;
    animation.frameCount = static_cast<int32_t>(framesHeld);
    animation.frames.reserve(framesHeld);
    // Summed in 64 bits, so large durations cannot overflow; three frames of 100 ms give 0.3
    // seconds.
    int64_t totalMs = 0;
    for (uint32_t f = 0; f < framesHeld; ++f) {
      animation.frames.push_back(readFrame(stream, textureWidth, textureHeight));
      totalMs += animation.frames.back().duration;
    }
    animation.duration = static_cast<float>(totalMs) / 1000.0f;
  }
  // The position is checked again because frames use up bytes that the animation count was allowed
  // to claim, so later records can still run past the end.
  return whole && stream.getPosition() <= file.size;
}

const SpriteAnimation* SpriteData::getAnimation(std::string_view animationName) const {
  const auto entry = byName.find(toLowerCase(animationName));
  return entry != byName.end() ? &animations[entry->second] : nullptr;
}
