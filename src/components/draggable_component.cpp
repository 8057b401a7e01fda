/*
 * Turns presses and frame updates into movement of the owning entity. A press stores the offset
 * between entity and finger, and late updates then drag the entity until the release picks a notch
 * and stores its coordinate in rest. From then on late updates glide toward rest and report the
 * notch once the entity stands exactly there. Messages that set a notch feed the same rest, notch
 * and notchReported fields, so they share the glide and the report. Notifications can destroy the
 * owner, which is why ownerGone is asked again after them.
 */
#include "components/draggable_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "components/handler_table.h"
#include "components/touch_finger.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/interpolation.h"
#include "core/numeric.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// The nine rows match the nine places of the connections array in the class, so a new row needs a
// place there too.
constexpr Handler<ComponentDraggable> kHandlers[] = {
    {"onLateUpdate", true, &ComponentDraggable::onLateUpdate},
    {"onClick", false, &ComponentDraggable::onClick},
    {"onClickUp", false, &ComponentDraggable::onClickUp},
    {"onSetNotch", false, &ComponentDraggable::onSetNotch},        // data1: float notch
    {"onSnapToNotch", false, &ComponentDraggable::onSnapToNotch},  // data1: float notch
    {"onSetMinNotch", false, &ComponentDraggable::onSetMinNotch},  // data1: float
    {"onSetMaxNotch", false, &ComponentDraggable::onSetMaxNotch},  // data1: float
    {"onSetScrollBarMinPos", false, &ComponentDraggable::onSetScrollBarMinPos},  // data1: Vector3*
    {"onSetScrollBarMaxPos", false, &ComponentDraggable::onSetScrollBarMaxPos},  // data1: Vector3*
};

// The y glide speed in units a second; x glides at 4 notches a second.
constexpr float kGlideSpeedY = 320.0f;
// With a NotchSize of 80 this makes 320 units a second, the same as y.
constexpr float kNotchesPerSecondX = 4.0f;

// Division and remainder with the rule for a divisor of 0: quotient 0, the
// dividend as remainder. The dividends are 32-bit values, so nothing
// overflows in 64 bits.
int64_t quotient(int64_t dividend, int64_t divisor) { return divisor != 0 ? dividend / divisor : 0; }
// The result takes the dividend's sign, as in C++: -30 by 80 gives -30, not 50. onClickUp corrects
// for that.
int64_t remainder(int64_t dividend, int64_t divisor) { return divisor != 0 ? dividend % divisor : dividend; }

// Needed because a 64-bit quotient can leave the 32-bit range: -2147483648 divided by -1 is
// 2147483648, which becomes 2147483647 here.
int32_t clampedInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Without a time manager the step is 0, so glides and fades stand still while dragging still
// works.
float frameStep() {
  const TimeManager* time = TimeManager::getSingleton();
  return time != nullptr ? time->getFrameTimeInSeconds() : 0.0f;
}

void setCoordinate(Entity& entity, char axis, float value, bool notify) {
  if (axis == 'x') {
    entity.setX(value, notify);
  } else {
    entity.setY(value, notify);
  }
}

}  // namespace

// The base call comes first so that getEntity already answers when handlers and notifications run.
// rest is computed from the axes and offset known at this moment; load does not recompute it.
void ComponentDraggable::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  rest = notchOrigin();
  if (entity != nullptr) setCoordinate(*entity, notchAxis(), rest, true);
}

// An "only" attribute replaces the default axes entirely: "y" leaves y alone, and a text with none
// of the three letters leaves no axis to drag.
void ComponentDraggable::load(const TiXmlElement& element) {
  if (const char* only = element.Attribute("only")) {
    axes = 0;
    if (std::strchr(only, 'x') != nullptr) axes |= kAxisX;
    if (std::strchr(only, 'y') != nullptr) axes |= kAxisY;
    if (std::strchr(only, 'z') != nullptr) axes |= kAxisZ;
  }
  readText(element.FirstChildElement("NotchSize"), notchSize);
  readText(element.FirstChildElement("MinNotch"), minNotch);
  readText(element.FirstChildElement("MaxNotch"), maxNotch);
  if (const TiXmlElement* offset = element.FirstChildElement("NotchOffset")) {
    readVector(notchOffset, offset->FirstChildElement("Vector"));
  }
  const TiXmlElement* bar = element.FirstChildElement("ScrollBar");
  if (bar != nullptr && bar->Attribute("entity") != nullptr) {
    scrollBarName = bar->Attribute("entity");
    const TiXmlElement* min = bar->FirstChildElement("Min");
    const TiXmlElement* max = bar->FirstChildElement("Max");
    readVector(scrollBarMin, min != nullptr ? min->FirstChildElement("Vector") : nullptr);
    readVector(scrollBarMax, max != nullptr ? max->FirstChildElement("Vector") : nullptr);
  }
}

// The product is formed in 64 bits before it becomes a float. With a NotchSize of 0 both limits
// equal the offset, which pins a limited drag to that coordinate.
float ComponentDraggable::lowLimit(char axis) const {
  return notchOffset.getAxis(axis) + static_cast<float>(int64_t{notchSize} * minNotch);
}

float ComponentDraggable::highLimit(char axis) const {
  return notchOffset.getAxis(axis) + static_cast<float>(int64_t{notchSize} * maxNotch);
}

// Truncation makes notch 0 twice as wide as the others: with origin 0 and size 80, both -79 and 79
// give 0, while 80 gives 1.
int32_t ComponentDraggable::notchIndex(float value) const {
  if (notchSize == 0) return 0;
  return toInt32((value - notchOrigin()) / static_cast<float>(notchSize));
}

bool ComponentDraggable::ownerGone() const { return getEntity() == nullptr || getEntity()->isDestroyed(); }

Vector3 ComponentDraggable::fingerPlace() const {
  const Entity* entity = getEntity();
  return entity != nullptr && entity->isHudElement() ? fingerOnScreen() : fingerInWorld();
}

// With limits 0 and 400, a value of 100 gives t = 0.25, a quarter of the way from Min to Max. t is
// not clamped here.
Vector3 ComponentDraggable::scrollBarPlace(float value, char axis) const {
  const float low = lowLimit(axis);
  const float span = highLimit(axis) - low;
  const float t = span != 0.0f ? (value - low) / span : 0.0f;
  return interpolate(scrollBarMin, scrollBarMax, t);
}

void ComponentDraggable::moveScrollBar(float value, char axis) {
  if (Entity* bar = scrollBar.get()) bar->setPosition(scrollBarPlace(value, axis), true);
}

// alpha starts at the fade's target, so a bar that leaves the question unanswered is sent no
// onSetAlpha. A step of 0.1 seconds changes alpha by 0.2, so a full fade lasts half a second.
void ComponentDraggable::fadeScrollBar(bool rising, float step) {
  Entity* bar = scrollBar.get();
  if (bar == nullptr) return;
  float alpha = rising ? 1.0f : 0.0f;
  bar->emit("onGetAlpha", &alpha);
  if (rising && alpha != 1.0f) {
    bar->emit("onSetAlpha", std::min(1.0f, alpha + 2.0f * step));
  } else if (!rising && alpha != 0.0f) {
    bar->emit("onSetAlpha", std::max(0.0f, alpha - 2.0f * step));
  }
}

// A jump over several notches gives one report, of the notch reached: with origin 0 and size 80,
// going from 70 to 170 reports 2 and not 1.
void ComponentDraggable::checkNotchPassed(float from, float to) {
  const int32_t passed = notchIndex(to);
  if (notchIndex(from) != passed) notifyEntity("onNotchPassed", &passed);
}

void ComponentDraggable::onLateUpdate(void*) {
  if (!scrollBarName.empty() && !scrollBar) {
    if (const EntityManager* entities = EntityManager::getSingleton()) {
      scrollBar = entities->findEntity(scrollBarName);
    }
  }
  if (ownerGone()) return;
  const float step = frameStep();
  if (dragging) {
    drag(step);
    return;
  }
  glide(step);
  fadeScrollBar(false, step);
}

// With all three axes the entity follows the finger freely, without limits, notch reports or
// scroll bar. Otherwise x and y are limited one after the other.
void ComponentDraggable::drag(float step) {
  Entity* entity = getEntity();
  const Vector3 place = fingerPlace() + grabOffset;
  if (axes == kAllAxes) {
    entity->setPosition(place, false);
    return;
  }
  for (const char axis : {'x', 'y'}) {
    if ((axes & (axis == 'x' ? kAxisX : kAxisY)) == 0) continue;
    const float low = lowLimit(axis);
    const float high = highLimit(axis);
    float value = place.getAxis(axis);
    // Two comparisons stay defined even if low exceeds high, as a negative NotchSize can cause;
    // std::clamp would not.
    if (value < low) {
      value = low;
    } else if (value > high) {
      value = high;
    }
    // Must precede the move, since it compares the old coordinate with the new one.
    checkNotchPassed(entity->getPosition().getAxis(axis), value);
    if (ownerGone()) return;
    setCoordinate(*entity, axis, value, false);
    if (scrollBar) {
      moveScrollBar(value, axis);
      fadeScrollBar(true, step);
      if (ownerGone()) return;
    }
  }
  if ((axes & kAxisZ) != 0) entity->setZ(place.z, false);
}

// At most one axis glides per frame, and onNotch waits for a later frame that finds nothing left
// to glide. The exact float comparisons work because glideAxis finishes by setting rest itself.
void ComponentDraggable::glide(float step) {
  Entity* entity = getEntity();
  const Vector3& position = entity->getPosition();
  if ((axes & kAxisX) != 0 && position.x != rest) {
    glideAxis('x', step * kNotchesPerSecondX * static_cast<float>(notchSize));
    return;
  }
  if ((axes & kAxisY) != 0 && position.y != rest) {
    glideAxis('y', step * kGlideSpeedY);
    if (!ownerGone()) moveScrollBar(entity->getPosition().y, 'y');
    return;
  }
  if (!notchReported) {
    // Set before notifying, so that a handler which sets another notch can clear the flag again
    // and get its own report.
    notchReported = true;
    notifyEntity("onNotch", &notch);
  }
}

// From 70 toward a rest of 80, a distance of 16 reaches 86, which is past rest, so 80 is set
// afterwards.
void ComponentDraggable::glideAxis(char axis, float distance) {
  Entity* entity = getEntity();
  const float current = entity->getPosition().getAxis(axis);
  const float size = std::abs(distance);
  const float moved = current < rest ? current + size : current - size;
  setCoordinate(*entity, axis, moved, true);
  const bool passed = current < rest ? moved > rest : moved < rest;
  if (passed && !ownerGone()) setCoordinate(*entity, axis, rest, true);
}

// The offset keeps the entity from jumping to the finger: entity at 100 and finger at 130 give
// -30, so a finger at 150 puts it at 120.
void ComponentDraggable::onClick(void*) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return;
  grabOffset = entity->getPosition() - fingerPlace();
  dragging = true;
}

void ComponentDraggable::onClickUp(void*) {
  grabOffset = kZeroVector;
  dragging = false;
  const Entity* entity = getEntity();
  if (entity == nullptr) return;
  const float origin = notchOrigin();
  const float coordinate = entity->getPosition().getAxis(notchAxis());
  const int64_t size = notchSize;
  int64_t fromNotch = remainder(toInt32(coordinate - origin), size);
  // Makes the remainder count upward from the notch below: at size 80, -30 becomes 50.
  if (fromNotch < 0) fromNotch += size;
  if (fromNotch == 0) {
    rest = coordinate;
  } else {
    // With origin 0 and size 80, a coordinate of 130 is 50 past notch 80; 50 exceeds 40, so rest
    // is 160 and notch 2. Exactly half way goes to the lower notch.
    const int64_t below = int64_t{toInt32(coordinate)} - fromNotch;
    rest = static_cast<float>(fromNotch > quotient(size, 2) ? below + size : below);
  }
  notch = clampedInt32(quotient(toInt32(rest - origin), size));
  notchReported = false;
}

// Sets the target without moving the owner or applying the notch limits. Clearing notchReported
// brings a new onNotch even for an unchanged notch.
void ComponentDraggable::setNotch(float value) {
  notch = toInt32(value);
  rest = notchOrigin() + static_cast<float>(int64_t{notch} * notchSize);
  notchReported = false;
}

void ComponentDraggable::onSetNotch(void* data) {
  if (data != nullptr) setNotch(eventFloat(data));
}

// Jumps to the notch at once; onNotch still comes from a later late update.
void ComponentDraggable::onSnapToNotch(void* data) {
  if (data == nullptr) return;
  setNotch(eventFloat(data));
  if (Entity* entity = getEntity()) setCoordinate(*entity, notchAxis(), rest, true);
}

void ComponentDraggable::onSetMinNotch(void* data) {
  if (data != nullptr) minNotch = toInt32(eventFloat(data));
}

void ComponentDraggable::onSetMaxNotch(void* data) {
  if (data != nullptr) maxNotch = toInt32(eventFloat(data));
}

// The vector is copied, so the sender's may go away after the event.
void ComponentDraggable::onSetScrollBarMinPos(void* data) {
  if (data == nullptr) return;
  if (const auto* place = eventRecord(data).pointer<const Vector3>(Event::DATA1)) scrollBarMin = *place;
}

void ComponentDraggable::onSetScrollBarMaxPos(void* data) {
  if (data == nullptr) return;
  if (const auto* place = eventRecord(data).pointer<const Vector3>(Event::DATA1)) scrollBarMax = *place;
}

int32_t registerComponentDraggable(ComponentFactoryTable& table) {
  return registerType<ComponentDraggable>(table, "Draggable");
}

}  // namespace Vesk
