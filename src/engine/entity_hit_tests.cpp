// The entity's hit tests, handed to its listening component.
#include "engine/entity.h"
#include "engine/event.h"
#include "engine/event_listener_manager.h"
#include "engine/event_words.h"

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

}  // namespace

bool Entity::containsPoint(const Vector3& point) {
  TouchListener* listener = askListener(*this);
  return listener != nullptr && listener->containsPoint(point);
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
  TouchListener* listener = askListener(*this);
  return listener != nullptr && listener->intersectsSegment(a, b);
}

}  // namespace Vesk
