// What touch routing and an entity's questions read of the component that
// answers the entity's "onGetSprite": its box for hit tests and its sprite.
// The sprite component, a floor above, is the one kind; it installs the
// reader of its answers when one is made, so without a reader no sprite can
// have answered.
#pragma once

namespace Vesk {

struct Event;
class Sprite;
struct Vector3;

class SpriteBox {
 public:
  // Strictly inside the drawn frame, the point in the box's own space.
  virtual bool containsPoint(const Vector3& point) const = 0;
  virtual bool intersectsSegment(const Vector3& a, const Vector3& b) const = 0;
  // Borrowed from the component; valid as long as it.
  virtual Sprite& getSprite() = 0;

  // The box answered in an "onGetSprite" record; null when unanswered,
  // answered otherwise or when no reader is installed. Borrowed.
  static SpriteBox* answeredIn(const Event& question) { return reader != nullptr ? reader(question) : nullptr; }
  using Reader = SpriteBox* (*)(const Event& question);
  static void setReader(Reader answerReader) { reader = answerReader; }

 protected:
  ~SpriteBox() = default;

 private:
  static inline Reader reader = nullptr;
};

}  // namespace Vesk
