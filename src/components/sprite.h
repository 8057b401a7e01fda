// One running showing of a sprite: which sprite and animation, how far into
// it, and its tint, scale, rotation and filter. The sprite component owns one,
// and so does every particle. Many instances share one SpriteData through its
// reference count: an instance holds one reference from setting its data until
// it replaces it or is destroyed, and never deletes the data.
//
// Loop rule: a negative loop repeats for ever, a positive one plays that many
// more times, 0 plays once and holds the last frame (update reports the end).
// A current frame index outside the animation (an animation without frames, a
// "Frame" from a scene file beyond the last frame) draws nothing, and update
// reports the animation complete. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/vector3.h"

class SpriteData;
struct SpriteAnimation;
struct SpriteFrame;
class TiXmlElement;

namespace Vesk {

class Sprite {
 public:
  static constexpr uint32_t kNearest = 0x2600;  // GL_NEAREST
  static constexpr uint32_t kLinear = 0x2601;   // GL_LINEAR

  Sprite() = default;
  // Copies everything but the colour (the copy starts opaque white) and holds
  // a reference of its own.
  Sprite(const Sprite& other);
  // Takes the other's data (moving the reference), animation, speed, filter,
  // scale, rotation, time and frame; keeps its own colour and loop count.
  Sprite& operator=(const Sprite& other);
  virtual ~Sprite();

  // Reads a scene file's sprite element: the attribute "filter" and the
  // children "Type", "State", "Frame", "Colour", "Scale", "Rotation", "Speed"
  // and "Loop" (others skipped; an empty child changes nothing). The "State"
  // is selected after all children, keeping time and frame.
  void load(const TiXmlElement& element);

  // "LINEAR" in any letter case gives linear filtering, anything else nearest.
  void setFilter(const std::string& name);
  uint32_t getFilter() const { return filter; }

  // Advances by the step in seconds times the speed; true when a play-once
  // animation passed the end of its last frame in this call.
  bool update(float seconds);
  // Selects an animation of the current data; time and frame restart unless
  // keepTime is set and the current frame index is below the new animation's
  // last index. A name the data lacks runs the script's "printStack()" and
  // leaves no animation. Without data nothing happens.
  void setAnimation(const std::string& name, bool keepTime);
  // Takes the sprite manager's data of that name, then setAnimation.
  void setSprite(const std::string& spriteName, const std::string& animationName, bool keepTime);

  // The data's lower-case name; empty without data. Valid while the data is
  // held.
  const std::string& getName() const;
  // Borrowed from the sprite manager while this instance holds it; null when
  // none.
  SpriteData* getData() const { return data; }
  // Borrowed from the data; null when no animation is selected.
  const SpriteAnimation* getAnimation() const { return animation; }
  // The frame shown, borrowed from the data; null when the animation has no
  // frame of the current index.
  const SpriteFrame* getCurrentFrame() const;
  int32_t getFrame() const { return frame; }
  // Milliseconds spent in the current frame.
  float getTime() const { return time; }

  void setSpeed(float value) { speed = value; }
  float getSpeed() const { return speed; }
  void setLoop(int32_t value) { loop = value; }
  int32_t getLoop() const { return loop; }
  void setColour(const Colour& value) { colour = value; }
  // The instance's own colour, for live reads; valid as long as the instance.
  const Colour& getColour() const { return colour; }
  void setScale(const Vector3& value) { scale = value; }
  // The instance's own scale; valid as long as the instance.
  const Vector3& getScale() const { return scale; }
  void setRotation(float degrees) { rotation = degrees; }
  float getRotation() const { return rotation; }
  // The alpha byte becomes the low 8 bits of value x 255 truncated.
  void setAlpha(float value);
  float getAlpha() const;
  // The current animation's duration in seconds; 0 without one.
  float getDuration() const;

  // Queues the current frame as a textured quad of the given corner and size;
  // origin is subtracted from the frame's offset for the rotation pivot.
  void render(const Vector3& position, const Vector3& size, const Vector3& origin) const;

 private:
  // Moves the reference to newData (which may be the current data or null).
  void holdData(SpriteData* newData);

  SpriteData* data = nullptr;
  const SpriteAnimation* animation = nullptr;
  float speed = 1.0f;
  uint32_t filter = kNearest;
  Vector3 scale = kUnitScale;
  float rotation = 0.0f;
  Colour colour;
  int32_t loop = 0;
  float time = 0.0f;
  int32_t frame = 0;
};

}  // namespace Vesk
