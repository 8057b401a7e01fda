// The entity's hit tests: handed to its listening component, else to its
// sprite component's box.
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/event_listener_manager.h"
#include "world/sprite_box.h"

namespace Vesk {

namespace {

// The listener answering "onGetEventListener"; null when none answers. The
// question may run scripts only through the components' own handlers, which
// answer without any.
TouchListener* askListener(Entity& entity) {
  Event question;
  entity.emit("onGetEventListener", &question);
  return question.answered<TouchListener>();
}

// The sprite component answering "onGetSprite"; null when none answers.
const SpriteBox* askSprite(Entity& entity) {
  Event question;
  entity.emit("onGetSprite", &question);
  return SpriteBox::answeredIn(question);
}

}  // namespace

bool Entity::containsPoint(const Vector3& point) {
  if (TouchListener* listener = askListener(*this)) return listener->containsPoint(point);
  const SpriteBox* sprite = askSprite(*this);
  if (sprite == nullptr) return false;
  Vector3 p = point;
  if (!hudElement) screenToWorld(p);
  return sprite->containsPoint(p);
}

bool Entity::isPointInRange(const Vector3& point, float range) {
  if (TouchListener* listener = askListener(*this)) return listener->isWithinRange(point, range);
  Vector3 from = getScreenPosition();
  Vector3 to = point;
  from.z = 0.0f;
  to.z = 0.0f;
  return (to - from).magnitude() <= range;
}

bool Entity::intersectsSegment(const Vector3& a, const Vector3& b) {
  if (TouchListener* listener = askListener(*this)) return listener->intersectsSegment(a, b);
  const SpriteBox* sprite = askSprite(*this);
  return sprite != nullptr && sprite->intersectsSegment(a, b);
}

}  // namespace Vesk
