/*
 * Turns touch and shake events into gesture reports for an entity's scripts. The shared base
 * stores the points and range and answers which point the finger is on; rubbing and tracing each
 * add a small state machine driven by press, hold and release. A hold or release has no effect
 * until a press has started a gesture. Shake reports are passed on without state.
 */
#include "components/gesture_listeners.h"

#include "components/handler_table.h"
#include "components/touch_finger.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"

namespace Vesk {

namespace {

// The flag is false for events sent to the entity and true for the input driver's global ones.
// Each table has as many rows as its connection array in the header has places, so a new row needs
// a larger array.
constexpr Handler<PointGestureListener> kPointHandlers[] = {
    {"onAddPoint", false, &PointGestureListener::onAddPoint},
    {"onClearPoints", false, &PointGestureListener::onClearPoints},
    {"onSetTraceRange", false, &PointGestureListener::onSetTraceRange},
};

constexpr Handler<ComponentRubListener> kRubHandlers[] = {
    {"onButtonPressed", true, &ComponentRubListener::onButtonPressed},
    {"onButtonHeld", true, &ComponentRubListener::onButtonHeld},
    {"onButtonReleased", true, &ComponentRubListener::onButtonReleased},
};

constexpr Handler<ComponentTraceListener> kTraceHandlers[] = {
    {"onButtonPressed", true, &ComponentTraceListener::onButtonPressed},
    {"onButtonHeld", true, &ComponentTraceListener::onButtonHeld},
    {"onButtonReleased", true, &ComponentTraceListener::onButtonReleased},
};

constexpr Handler<ComponentShakeListener> kShakeHandlers[] = {
    {"onShakeStart", true, &ComponentShakeListener::onShakeStart},
    {"onShakeStop", true, &ComponentShakeListener::onShakeStop},
};

}  // namespace

// ---- points

void PointGestureListener::setEntity(Entity* entity) {
  Component::setEntity(entity);
  // Derived listeners call this first and then connect their touch handlers into a separate array,
  // so both sets of connections are held side by side.
  connectHandlers(*this, ownerConnections, kPointHandlers);
}

void PointGestureListener::onAddPoint(void* data) {
  if (data == nullptr) return;
  if (const auto* point = eventRecord(data).pointer<const Vector3>(Event::DATA1)) points.push_back(*point);
}

void PointGestureListener::onClearPoints(void*) { points.clear(); }

void PointGestureListener::onSetTraceRange(void* data) {
  if (data != nullptr) range = eventFloat(data);
}

bool PointGestureListener::isFingerOn(int32_t index) const {
  // The sign is checked before the cast, which would turn -1 into a huge index. Callers rely on
  // this to pass -1 or one past the last point.
  if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return false;
  // The limit is inclusive. The range starts at 0, so until onSetTraceRange only an exact hit
  // counts.
  return fingerInWorld().getDistanceBetween(points[static_cast<std::size_t>(index)]) <= range;
}

int32_t PointGestureListener::pointUnderFinger() const {
  const Vector3 finger = fingerInWorld();
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Where points overlap, the lowest index wins.
    if (finger.getDistanceBetween(points[i]) <= range) return static_cast<int32_t>(i);
  }
  return -1;
}

// ---- rub

void ComponentRubListener::setEntity(Entity* entity) {
  PointGestureListener::setEntity(entity);
  connectHandlers(*this, inputConnections, kRubHandlers);
}

void ComponentRubListener::onButtonPressed(void*) {
  currentPoint = pointUnderFinger();
  rubbing = currentPoint >= 0;
  if (rubbing) notifyEntity("onRubStart", &currentPoint);
}

void ComponentRubListener::onButtonHeld(void*) {
  // Staying on the current point reports nothing, even where another point overlaps it. With
  // currentPoint at -1 the test fails, so the search below runs on each hold until a point is
  // found.
  if (!rubbing || isFingerOn(currentPoint)) return;
  const int32_t left = currentPoint;
  currentPoint = pointUnderFinger();
  if (currentPoint >= 0) {
    const int32_t reached = currentPoint;
    notifyEntity("onRub", &reached);
    if (Entity* entity = getEntity()) entity->emit("onRub");
  } else if (left >= 1) {
    notifyEntity("onRubLost");
  }
}

void ComponentRubListener::onButtonReleased(void*) {
  if (!rubbing) return;
  // The copy keeps the index for the report, as the state is reset before the scripts are told.
  const int32_t ended = currentPoint;
  rubbing = false;
  currentPoint = -1;
  notifyEntity("onRubEnd", &ended);
}

// ---- trace

void ComponentTraceListener::setEntity(Entity* entity) {
  PointGestureListener::setEntity(entity);
  connectHandlers(*this, inputConnections, kTraceHandlers);
}

void ComponentTraceListener::onButtonPressed(void*) {
  // With an empty list this is false, so no trace can start.
  if (!isFingerOn(0)) return;
  progress = 0;
  const int32_t started = 0;
  notifyEntity("onStartTrace", &started);
}

void ComponentTraceListener::onButtonHeld(void*) {
  if (progress < 0 || isFingerOn(progress)) return;
  // A hold advances by one point at most, so a finger that jumps from point 0 to point 2 between
  // two holds fails the trace unless it is also within range of point 1.
  if (!isFingerOn(progress + 1)) {
    fail();
    return;
  }
  ++progress;
  // With three points, reaching index 1 gives 2 < 3 and the trace goes on; reaching index 2 gives
  // 3 < 3, which is false, so it succeeds and reports 1.
  if (static_cast<std::size_t>(progress) + 1 < getPoints().size()) return;
  const int32_t before = progress - 1;
  progress = -1;
  notifyEntity("onSuccessfulTrace", &before);
}

void ComponentTraceListener::onButtonReleased(void*) {
  // After a success or failure progress is already -1, so lifting the finger adds no second
  // report.
  if (progress >= 0) fail();
}

void ComponentTraceListener::fail() {
  // Saved before the reset, so the scripts get the index reached while getProgress already answers
  // -1.
  const int32_t reached = progress;
  progress = -1;
  notifyEntity("onFailedTrace", &reached);
}

// ---- shake

void ComponentShakeListener::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kShakeHandlers);
}

void ComponentShakeListener::load(const TiXmlElement&) {}

// Passes the event on under the same name, without data.
void ComponentShakeListener::onShakeStart(void*) { notifyEntity("onShakeStart"); }

void ComponentShakeListener::onShakeStop(void*) { notifyEntity("onShakeStop"); }

// ---- registration

int32_t registerComponentRubListener(ComponentFactoryTable& table) {
  return registerType<ComponentRubListener>(table, "RubListener");
}

int32_t registerComponentTraceListener(ComponentFactoryTable& table) {
  return registerType<ComponentTraceListener>(table, "TraceListener");
}

int32_t registerComponentShakeListener(ComponentFactoryTable& table) {
  return registerType<ComponentShakeListener>(table, "ShakeListener");
}

}  // namespace Vesk
