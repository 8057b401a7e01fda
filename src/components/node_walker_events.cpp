// The node walker's entity event handlers and its attachment.
#include <cmath>

#include "components/handler_table.h"
#include "components/node_walker.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "core/rect.h"
#include "drivers/input_driver.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

namespace {

// setEntity hands this table to connectHandlers, so a handler with no row here is not connected by
// it. The strings are the event names themselves: changing one silently parts the handler from its
// senders. "onUpdate" is the one row with the flag set.
constexpr Handler<ComponentNodeWalker> kHandlers[] = {
    {"onUpdate", true, &ComponentNodeWalker::onUpdate},
    {"onSetTravelSpeed", false, &ComponentNodeWalker::onSetTravelSpeed},
    {"onMoveToNode", false, &ComponentNodeWalker::onMoveToNode},
    {"onMoveToDirection", false, &ComponentNodeWalker::onMoveToDirection},
    {"onGetNodeAtDirection", false, &ComponentNodeWalker::onGetNodeAtDirection},
    {"onSnapToNode", false, &ComponentNodeWalker::onSnapToNode},
    {"onMoveToCursor", false, &ComponentNodeWalker::onMoveToCursor},
    {"onGetClosestPointToCursor", false, &ComponentNodeWalker::onGetClosestPointToCursor},
    {"onGetForwardPoint", false, &ComponentNodeWalker::onGetForwardPoint},
    {"onCancelPathing", false, &ComponentNodeWalker::onCancelPathing},
    {"onGetCurrentNode", false, &ComponentNodeWalker::onGetCurrentNode},
    {"onAddLock", false, &ComponentNodeWalker::onAddLock},
    {"onRemoveLock", false, &ComponentNodeWalker::onRemoveLock},
    {"onSetConstantSpeed", false, &ComponentNodeWalker::onSetConstantSpeed},
    {"onDoCursorSpeed", false, &ComponentNodeWalker::onDoCursorSpeed},
    {"onGetTravelSpeed", false, &ComponentNodeWalker::onGetTravelSpeed},
    {"onSetSlowToStop", false, &ComponentNodeWalker::onSetSlowToStop},
    {"onSetHalfSpeed", false, &ComponentNodeWalker::onSetHalfSpeed},
    {"onSetSlowCurves", false, &ComponentNodeWalker::onSetSlowCurves},
    {"onSnapToNearestNode", false, &ComponentNodeWalker::onSnapToNearestNode},
    {"onGetNearestNode", false, &ComponentNodeWalker::onGetNearestNode},
    {"onForceStop", false, &ComponentNodeWalker::onForceStop},
    {"onResetDirection", false, &ComponentNodeWalker::onResetDirection},
    {"onGetNearestNodeAt", false, &ComponentNodeWalker::onGetNearestNodeAt},
    {"onResetForwardPoint", false, &ComponentNodeWalker::onResetForwardPoint},
    {"onGetNearestNodeInRect", false, &ComponentNodeWalker::onGetNearestNodeInRect},
    {"onGetTravelAngle", false, &ComponentNodeWalker::onGetTravelAngle},
    {"onEnableSendPosition", false, &ComponentNodeWalker::onEnableSendPosition},
    {"onDisableSendPosition", false, &ComponentNodeWalker::onDisableSendPosition},
    {"onGetPathCount", false, &ComponentNodeWalker::onGetPathCount},
    {"onIsMoving", false, &ComponentNodeWalker::onIsMoving},
    {"onSetForwardOffset", false, &ComponentNodeWalker::onSetForwardOffset},
    {"onIsNodeReachable", false, &ComponentNodeWalker::onIsNodeReachable},
};

constexpr float kPi = 3.14159265358979f;
// The tolerance of a direction when the event gives none, in degrees.
constexpr float kDefaultTolerance = 25.0f;
// How near the finger a node must be for "onMoveToCursor".
constexpr float kCursorReach = 40.0f;

float floatIn(const Event& event, Event::Word word) { return wordToFloat(event.at(word)); }
// Ids travel as floats, which hold whole numbers exactly only up to 16777216; a larger id may
// arrive as a neighbouring one.
int32_t idIn(const Event& event, Event::Word word) { return toInt32(floatIn(event, word)); }
void answerNumber(Event& event, float value) { event.answer(floatToWord(value)); }
// Null becomes -1 rather than 0, so "no node" can be told from a node whose id is 0.
void answerNode(Event& event, const SplineMap::Node* node) {
  answerNumber(event, node != nullptr ? static_cast<float>(node->id) : -1.0f);
}

// Touch slot 0 in world space, z 0.
Vector3 cursorInWorld() {
  DriverInput* input = DriverInput::getSingleton();
  Vector3 point = input != nullptr ? input->getControllerPosition(0) : Vector3();
  // The conversion works on the point in place. Without an entity manager the point stays in the
  // input driver's coordinates, and z is cleared afterwards in either case.
  if (const EntityManager* entities = EntityManager::getSingleton()) entities->screenToWorld(point);
  point.z = 0.0f;
  return point;
}

// The node at the end of the spline of node that heads nearest the angle,
// when it lies within tolerance degrees of it; else null.
const SplineMap::Node* nodeAtDirection(const SplineMap::Node* node, float angle, float tolerance) {
  if (node == nullptr) return nullptr;
  Vector3 wanted;
  wanted.fromDegrees(angle);
  const SplineMap::Spline* best = nullptr;
  float bestDot = 0.0f;
  for (const SplineMap::Spline* candidate : node->splines) {
    // An empty spline has to be skipped first, as size() - 1 would wrap around. With three or more
    // points index 2 is taken; with two, index 1; with one, index 0.
    if (candidate->points.empty()) continue;
    // The third point as stored, whichever end the node is.
    Vector3 heading = candidate->points[candidate->points.size() > 2 ? 2 : candidate->points.size() - 1];
    heading.subtract(node->position).normalize();
    const float dot = heading.dot(wanted);
    if (std::isnan(dot)) continue;  // a third point on the node itself
    // The dot product of two unit vectors grows as the angle between them shrinks, so the largest
    // one is the closest heading. The strict comparison keeps the earlier spline on a tie.
    if (best == nullptr || dot > bestDot) {
      best = candidate;
      bestDot = dot;
    }
  }
  // Rounding can push the dot of two unit vectors just past 1, where acos gives no number, hence
  // the clamp. The default 25 degrees is about 0.436 radians, so a dot of 0.95 (18 degrees) passes
  // and 0.87 (30 degrees) fails. The negated test also turns away a tolerance that is no number.
  if (best == nullptr || !(std::acos(std::fmax(-1.0f, std::fmin(1.0f, bestDot))) <= tolerance * kPi / 180.0f)) {
    return nullptr;
  }
  return best->otherEnd(node);
}

float toleranceIn(const Event& event) {
  const float tolerance = floatIn(event, Event::DATA2);
  // Zero stands for "not given", so an exact match cannot be asked for with 0. A negative
  // tolerance passes through and matches nothing, since acos is never below 0.
  return tolerance == 0.0f ? kDefaultTolerance : tolerance;
}

}  // namespace

void ComponentNodeWalker::setEntity(Entity* entity) {
  // The base class takes the entity first; the handlers, the script variable and the placement
  // below all come after the attachment.
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  const float zero = 0.0f;
  setScriptVariable("speed", &zero);
  // A position stored before the attachment is applied now and then dropped, so attaching again
  // does not move the entity back to it.
  if (pendingPosition) {
    placeEntity(*pendingPosition);
    pendingPosition.reset();
  }
}

// Both speeds are set, so the change takes effect at once instead of being approached from the old
// speed. "onGetTravelSpeed" reads baseSpeed only and does not show later changes of speed.
void ComponentNodeWalker::onSetTravelSpeed(void* data) { baseSpeed = speed = eventFloat(data); }

void ComponentNodeWalker::onMoveToNode(void* data) {
  Event& event = eventRecord(data);
  const int32_t id = idIn(event, Event::DATA1);
  const float factor = floatIn(event, Event::DATA2);
  // A factor of 0 counts as absent and becomes 1. The answer below is 1 in every case and does not
  // tell whether a walk began.
  moveToNode(id, factor == 0.0f ? 1.0f : factor);
  answerNumber(event, 1.0f);
}

void ComponentNodeWalker::onMoveToDirection(void* data) {
  Event& event = eventRecord(data);
  const float angle = floatIn(event, Event::DATA1);
  const float tolerance = toleranceIn(event);
  // The failure answer is written first and replaced on success, so both early returns leave -1.
  // The angle and tolerance are already read, so it does not matter whether the answer shares
  // their words.
  answerNumber(event, -1.0f);
  if (!fetchMap()) return;
  const SplineMap::Node* found = nodeAtDirection(toNode, angle, tolerance);
  if (found == nullptr) return;
  moveToNode(found->id, 1.0f);
  answerNumber(event, 1.0f);
}

void ComponentNodeWalker::onGetNodeAtDirection(void* data) {
  Event& event = eventRecord(data);
  const float angle = floatIn(event, Event::DATA1);
  const float tolerance = toleranceIn(event);
  // The same search as "onMoveToDirection", starting from toNode, but it only reports the node and
  // leaves the walk alone.
  answerNode(event, fetchMap() ? nodeAtDirection(toNode, angle, tolerance) : nullptr);
}

void ComponentNodeWalker::onSnapToNode(void* data) { snapToNode(idIn(eventRecord(data), Event::DATA1)); }

void ComponentNodeWalker::onMoveToCursor(void*) {
  if (!fetchMap()) return;
  // Null is passed for the locks here, where the other nearest-node searches in these handlers
  // pass searchLocks().
  const SplineMap::Node* nearest = splineMap->getNearestNode(cursorInWorld(), nullptr, kCursorReach);
  if (nearest == nullptr) return;
  // The old path is dropped only once a node is found, so a touch too far from the nodes leaves
  // the current walk running.
  clearPath();
  moveToNode(nearest->id, 1.0f);
}

void ComponentNodeWalker::onGetClosestPointToCursor(void* data) {
  Event& event = eventRecord(data);
  const float radius = floatIn(event, Event::DATA1);
  // A radius of 0 is turned into -1, the value the searches around the entity pass as well.
  answerNode(event, fetchMap() ? splineMap->getNearestNode(cursorInWorld(), searchLocks(),
                                                           radius == 0.0f ? -1.0f : radius)
                               : nullptr);
}

void ComponentNodeWalker::onGetForwardPoint(void* data) {
  Event& event = eventRecord(data);
  const Entity* entity = getEntity();
  if (entity == nullptr) return;
  const float length = floatIn(event, Event::DATA1);
  // With forwardPoint (1, 0), length 50, the entity at (100, 200) and an offset of (0, -10) the
  // point is (150, 190). The length is read before this because x is written over data1.
  const Vector3 point = forwardPoint * length + entity->getPosition() + forwardOffset;
  event.data1 = floatToWord(point.x);
  event.data2 = floatToWord(point.y);
  const EntityManager* entities = EntityManager::getSingleton();
  // An entity named "TU_forward", when there is one, is moved to the point on each question;
  // without it only the event is filled in.
  if (Entity* marker = entities != nullptr ? entities->findEntity("TU_forward") : nullptr) {
    marker->setPosition(point, true);
  }
}

void ComponentNodeWalker::onCancelPathing(void*) {
  clearPath();
  requestMove();
}

void ComponentNodeWalker::onGetCurrentNode(void* data) {
  // The walker counts as at toNode once fewer than five points remain from pointIndex on. With 20
  // points, index 15 still gives fromNode (20 > 20 fails) and index 16 gives toNode.
  answerNode(eventRecord(data), pointIndex + 5 > pointCount() ? toNode : fromNode);
}

void ComponentNodeWalker::onAddLock(void* data) {
  const int32_t group = idIn(eventRecord(data), Event::DATA1);
  locks.insert(group);
  // The second set holds 16-bit ids, so only groups that fit are copied to it. Without the range
  // test 65537 would be cut to 1 and lock a different group.
  if (group >= 0 && group <= 0xFFFF) lockGroups.insert(static_cast<uint16_t>(group));
}

void ComponentNodeWalker::onRemoveLock(void* data) {
  const int32_t group = idIn(eventRecord(data), Event::DATA1);
  locks.erase(group);
  // The same range test as in onAddLock keeps the two sets in step: without it, removing 65537
  // would unlock group 1.
  if (group >= 0 && group <= 0xFFFF) lockGroups.erase(static_cast<uint16_t>(group));
}

// The raw word is tested, not a number read from it, so any non-zero bit pattern switches the flag
// on. The other flag setters below do the same.
void ComponentNodeWalker::onSetConstantSpeed(void* data) { constantSpeed = eventRecord(data).data1 != 0; }

void ComponentNodeWalker::onDoCursorSpeed(void* data) { cursorSpeed = eventRecord(data).data1 != 0; }

void ComponentNodeWalker::onGetTravelSpeed(void* data) { answerFloat(data, baseSpeed); }

void ComponentNodeWalker::onSetSlowToStop(void* data) { slowToStop = eventRecord(data).data1 != 0; }

void ComponentNodeWalker::onSetHalfSpeed(void* data) { halfSpeed = eventRecord(data).data1 != 0; }

void ComponentNodeWalker::onSetSlowCurves(void* data) { slowCurves = eventRecord(data).data1 != 0; }

void ComponentNodeWalker::onSnapToNearestNode(void*) {
  const Entity* entity = getEntity();
  if (entity == nullptr || !fetchMap()) return;
  // When the search finds nothing the entity stays where it is.
  if (const SplineMap::Node* nearest = splineMap->getNearestNode(entity->getPosition(), searchLocks(), -1.0f)) {
    snapToNode(nearest->id);
  }
}

void ComponentNodeWalker::onGetNearestNode(void* data) {
  const Entity* entity = getEntity();
  // The entity is checked before fetchMap, and the event is answered on every path, with -1 when
  // the entity, the map or a node is lacking.
  answerNode(eventRecord(data), entity != nullptr && fetchMap()
                                ? splineMap->getNearestNode(entity->getPosition(), searchLocks(), -1.0f)
                                : nullptr);
}

void ComponentNodeWalker::onForceStop(void*) {
  clearPath();
  requestMove();
  // Set after requestMove, so "onIsMoving" answers 0 from here on whatever that call left in
  // state.
  state = 0;
  if (Entity* entity = getEntity()) entity->emit("onSetAnimationSpeed", 1.0f);
  const float zero = 0.0f;
  // Listeners are told a speed of 0, but baseSpeed keeps its value, so "onGetTravelSpeed" still
  // answers the configured speed after a stop. The pointer refers to a local and is good only
  // during the call.
  notifyEntity("onTravelSpeedChanged", &zero);
  resetForward = true;
}

void ComponentNodeWalker::onResetDirection(void*) { direction = nullptr; }

void ComponentNodeWalker::onGetNearestNodeAt(void* data) {
  Event& event = eventRecord(data);
  // The event carries a pointer to the caller's vector, which must stay alive while the event is
  // handled; null is answered with -1.
  const Vector3* point = event.pointer<const Vector3>(Event::DATA1);
  answerNode(event, point != nullptr && fetchMap() ? splineMap->getNearestNode(*point, searchLocks(), -1.0f)
                                                   : nullptr);
}

void ComponentNodeWalker::onResetForwardPoint(void*) { resetForward = true; }

void ComponentNodeWalker::onGetNearestNodeInRect(void* data) {
  Event& event = eventRecord(data);
  const Rect* rect = event.pointer<const Rect>(Event::DATA1);
  const Vector3* point = event.pointer<const Vector3>(Event::DATA2);
  const SplineMap::Node* found = nullptr;
  if (rect != nullptr && fetchMap()) {
    // The point in DATA2 is optional, and the rectangle's centre takes its place. The rectangle
    // itself is required: without it the answer is -1.
    found = splineMap->getNearestNodeInRect(point != nullptr ? *point : rect->getCentre(), *rect, searchLocks());
  }
  answerNode(event, found);
}

void ComponentNodeWalker::onGetTravelAngle(void* data) { answerFloat(data, travelAngle); }

void ComponentNodeWalker::onEnableSendPosition(void*) { sendPosition = true; }

void ComponentNodeWalker::onDisableSendPosition(void*) { sendPosition = false; }

void ComponentNodeWalker::onGetPathCount(void* data) { answerFloat(data, static_cast<float>(path.size())); }

// Only state 1 counts as moving; every other value answers 0.
void ComponentNodeWalker::onIsMoving(void* data) { answerFloat(data, state == 1 ? 1.0f : 0.0f); }

void ComponentNodeWalker::onSetForwardOffset(void* data) {
  // The vector is copied, so the sender's one may go away afterwards. A null pointer keeps the
  // offset set before.
  if (const Vector3* offset = eventRecord(data).pointer<const Vector3>(Event::DATA1)) forwardOffset = *offset;
}

void ComponentNodeWalker::onIsNodeReachable(void* data) {
  Event& event = eventRecord(data);
  const int32_t id = idIn(event, Event::DATA1);
  // A negative id is refused before the stored path is touched, so an earlier result survives such
  // a question.
  if (id < 0) {
    answerNumber(event, 0.0f);
    return;
  }
  // Path and end ids are cleared together before the search, so the exits below cannot leave an
  // old path beside new ids.
  reachablePath.clear();
  reachableFrom = reachableTo = -1;
  if (!fetchMap() || toNode == nullptr) {
    answerNumber(event, 0.0f);
    return;
  }
  // Already heading for that node: reachable, but with no path to store, so both end ids stay -1.
  if (toNode->id == id) {
    answerNumber(event, 1.0f);
    return;
  }
  splineMap->findPath(toNode, splineMap->getNode(id), reachablePath, searchLocks());
  // An empty path is the sign that no route was found under the present locks.
  if (reachablePath.empty()) {
    answerNumber(event, 0.0f);
    return;
  }
  // The ends are recorded only for a path that exists, so ids other than -1 mean reachablePath
  // leads from the one to the other.
  reachableFrom = toNode->id;
  reachableTo = id;
  answerNumber(event, 1.0f);
}

}  // namespace Vesk
