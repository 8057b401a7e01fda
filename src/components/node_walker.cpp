// The node walker's movement: fetching the map, snaps, move requests, the
// frame step, arrivals, speed, heading and the forward point. The entity
// event handlers are in node_walker_events.cpp.
#include "components/node_walker.h"

#include <tinyxml.h>

#include <cfloat>
#include <cmath>
#include <utility>

#include "core/event.h"
#include "core/interpolation.h"
#include "core/numeric.h"
#include "drivers/input_driver.h"
#include "services/event_manager.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Headings lie in the map's plane: the entity's own z (its depth) takes no
// part, while spline points have z 0.
Vector3 inPlane(const Vector3& point) { return Vector3(point.x, point.y, 0.0f); }

}  // namespace

const char* ComponentNodeWalker::directionName(float degrees) {
  // Each name covers 45 degrees around its heading: 350 gives 8, which wraps to 0, "E". A negative
  // heading leaves a negative remainder, so -90 gives -2 and then 6, "S".
  const int32_t index = toInt32(std::floor((degrees + 22.5f) / 45.0f)) % 8;
  return kDirectionNames[index < 0 ? index + 8 : index];
}

float ComponentNodeWalker::headingFactor(float travelAngle) {
  if (50.0f < travelAngle && travelAngle < 130.0f) return 0.6f;
  if (230.0f < travelAngle && travelAngle < 310.0f) return 1.4f;
  return 1.0f;
}

void ComponentNodeWalker::load(const TiXmlElement& element) {
  float value = 0.0f;
  if (readText(element.FirstChildElement("Speed"), value)) baseSpeed = speed = value;
  int32_t initialNode = 0;
  readText(element.FirstChildElement("InitialNode"), initialNode);
  // Getting the map already snaps to node 0, so the configured node has to come afterwards. If
  // that node does not exist, the walker stays at node 0.
  fetchMap();
  snapToNode(initialNode);
}

bool ComponentNodeWalker::fetchMap() {
  if (splineMap != nullptr) return true;
  EventManager* events = EventManager::getSingleton();
  if (events == nullptr) return false;
  Event question;
  events->emitGlobalEvent("onGetSplineMap", &question);
  splineMap = question.pointer<SplineMap>(Event::DATA1);
  if (splineMap == nullptr) return false;
  // splineMap is set by now, so the fetchMap call inside snapToNode returns at once instead of
  // asking again.
  snapToNode(0);
  return true;
}

uint64_t ComponentNodeWalker::pointCount() const { return spline != nullptr ? spline->points.size() : 0; }

Vector3 ComponentNodeWalker::getPathPoint(uint64_t i) const {
  const uint64_t n = pointCount();
  if (n == 0) return Vector3();
  if (i >= n) i = n - 1;
  // Travel runs from the second end to the first when the walker left the
  // second.
  return spline->points[fromNode == spline->second ? n - 1 - i : i];
}

void ComponentNodeWalker::fillWindow(uint64_t first) {
  for (uint64_t k = 0; k < pointWindow.size(); ++k) pointWindow[k] = getPathPoint(first + k);
}

const SplineMap::LockSet* ComponentNodeWalker::searchLocks() const { return locks.empty() ? nullptr : &lockGroups; }

void ComponentNodeWalker::requestMove() {
  // The flag tells advance that a request came during "onArrivedAt"; the counter tells followPath
  // how many came during one move.
  moveRequested = true;
  ++requestCount;
}

void ComponentNodeWalker::clearPath() {
  path.clear();
  ++pathChanges;
}

void ComponentNodeWalker::placeEntity(const Vector3& point) {
  Entity* entity = getEntity();
  if (entity == nullptr || entity->isDestroyed()) return;
  entity->setPosition(Vector3(point.x, point.y, entity->getPosition().z), true);
}

void ComponentNodeWalker::snapToNode(int id) {
  if (!fetchMap()) return;
  SplineMap::Node* node = splineMap->getNode(id);
  if (node == nullptr || node->splines.empty()) return;
  toNode = node;
  spline = node->splines.front();
  fromNode = spline->otherEnd(node);
  pointIndex = 5;
  // The walker stands at the end of its segment. A direct move from here resets t to 0 through
  // justSnapped, or the first segment would be skipped.
  t = 1.0f;
  justSnapped = true;
  clearPath();
  fillWindow(0);
  const Vector3 at = getPathPoint(pointCount() - 1);
  if (Entity* entity = getEntity()) {
    placeEntity(at);
    lastAnglePosition = entity->getPosition();
  } else {
    // While loading there may be no entity yet, so the position is kept for setEntity.
    pendingPosition = at;
    lastAnglePosition = at;
  }
  requestMove();
}

void ComponentNodeWalker::moveToNode(int id, float factor) {
  if (!fetchMap()) return;
  SplineMap::Node* current = toNode;
  SplineMap::Node* goal = splineMap->getNode(id);
  if (current == nullptr || goal == nullptr) return;
  // Only the goal's group is checked here; nodes on the way are left to the path search, which
  // gets the locks from searchLocks.
  if (!locks.empty() && locks.count(goal->lockGroup) != 0) return;
  speedFactor = factor;

  SplineMap::Spline* direct = nullptr;
  for (SplineMap::Spline* candidate : current->splines) {
    if (candidate->otherEnd(current) == goal) {
      direct = candidate;
      break;
    }
  }
  if (direct != nullptr && state == 0) {
    state = 1;
    fromNode = current;
    spline = direct;
    toNode = goal;
    pointIndex = 0;
    // After an ordinary arrival t keeps the fraction left over from the last step, so a walker
    // following a path does not pause at nodes.
    if (justSnapped) t = 0.0f;
    fillWindow(0);
    updateSegmentRate();
    if (const Entity* entity = getEntity()) reportTravelAngle(entity->getPosition(), pointWindow[0]);
    const int32_t goalId = goal->id;
    notifyEntity("onMoveToNode", &goalId);
    requestMove();
    return;
  }
  if (direct != nullptr && goal == fromNode) {
    // Turning back on the spline: the same points in reverse order, the same
    // distance along the segment.
    std::swap(fromNode, toNode);
    // With 10 points and pointIndex 2, the walker is between points 3 and 4. Reversed, pointIndex
    // becomes 4, whose window holds points 5, 4, 3, 2, so it is still between the same two; t 0.25
    // becomes 0.75. The segment's length is unchanged, so its rate stays valid.
    t = 1.0f - t;
    state = 1;
    const uint64_t n = pointCount();
    if (pointIndex + 4 <= n) {
      pointIndex = n - 4 - pointIndex;
      fillWindow(pointIndex);
    } else {
      // No four points lie behind (just snapped, or a spline of fewer than
      // four points): start the reversed spline from its beginning.
      pointIndex = 0;
      fillWindow(0);
      updateSegmentRate();
    }
    const int32_t goalId = toNode->id;
    notifyEntity("onMoveToNode", &goalId);
    requestMove();
    return;
  }

  requestMove();
  clearPath();
  // An earlier search result is reused only when it joins the same two nodes.
  if (!reachablePath.empty() && reachableFrom == current->id && reachableTo == id) {
    path = reachablePath;
  } else {
    splineMap->findPath(current, goal, path, searchLocks());
  }
  if (path.empty()) return;
  // A path that begins with the spline being travelled leads back over it, so it is followed at
  // once as a turn back. Any other has to wait until toNode is reached.
  if (state == 1 && path.front() != spline) {
    // Kept for the arrival at toNode.
    justSnapped = false;
    return;
  }
  followPath(*current);
  justSnapped = false;
}

void ComponentNodeWalker::followPath(const SplineMap::Node& at) {
  if (path.empty()) return;
  SplineMap::Spline* first = path.front();
  const SplineMap::Node* next = first->otherEnd(&at);
  const uint64_t before = requestCount;
  // Going through moveToNode checks the locks again for this node and carries the speed factor on
  // to each spline of the path.
  moveToNode(next->id, speedFactor);
  // The move counts one request itself; more came from a script answering
  // its notice, which then owns the path.
  if (requestCount - before <= 1 && !path.empty() && path.front() == first) path.pop_front();
}

void ComponentNodeWalker::onUpdate(void* data) {
  const EntityManager::DispatchScope dispatching;
  if (!fetchMap()) return;
  // Runs before the state check because the forward point must also fade while the walker stands.
  updateForwardPoint(data != nullptr ? eventFloat(data) : 0.0f);
  if (state == 0) return;
  const TimeManager* time = TimeManager::getSingleton();
  step(time != nullptr ? time->getFrameTimeInSeconds() : 0.0f);
}

void ComponentNodeWalker::step(float frameSeconds) {
  const Entity* entity = getEntity();
  updateSpeed();
  // segmentRate is 0.5 / length, so the pace is half of speed in map units per second: over a
  // length of 40 at speed 80, 0.1 seconds adds 0.1 to t, or 4 units.
  t += frameSeconds * speed * segmentRate;
  // Such a segment has rate 0, so t would never reach 1 by itself.
  if (zeroLengthSegment && t < 1.0f) t = 1.0f;
  if (spline == nullptr || t >= 1.0f) {
    // A t of 2.3 passes two segments and leaves 0.3 as a fraction of the next one, whatever its
    // length. Once the walker has stopped, the remaining whole units are only taken off. Scripts
    // run inside advance may destroy the entity, hence the check on each pass.
    for (int advances = 0; t >= 1.0f && advances < kMaxAdvancesPerFrame; ++advances) {
      if (state == 1) advance();
      t -= 1.0f;
      if (entity != nullptr && entity->isDestroyed()) return;
    }
    // A step too large to walk out within the bound.
    if (t >= 1.0f) t = 0.0f;
    // Still standing after the loop means nothing followed the arrival, so the entity is put on
    // the spline's last point. If a new spline was begun, the code below places it there in the
    // same frame.
    if (state == 0) {
      if (sendPosition) placeEntity(pointWindow[3]);
      return;
    }
  }
  const Vector3 at = interpolate(pointWindow[1], pointWindow[2], t);
  angleTimer -= frameSeconds;
  if (angleTimer <= 0.0f) {
    // The heading is measured from the position at the last report, not the last frame, which
    // evens out small steps.
    reportTravelAngle(lastAnglePosition, at);
    angleTimer = angleInterval;
    lastAnglePosition = at;
  }
  if (sendPosition) placeEntity(at);
}

void ComponentNodeWalker::advance() {
  const uint64_t c = pointIndex++;
  // With 6 points the windows start at 0, 1 and 2; the call after that finds c = 2, and 2 + 5
  // exceeds 6, so the walker has arrived.
  if (c + 5 <= pointCount()) {
    fillWindow(c + 1);
    updateSegmentRate();
    return;
  }
  // Set before the notices, because moveToNode starts along a neighbouring spline only when state
  // is 0, and scripts may call for one from "onArrivedAt".
  state = 0;
  const bool pathWasEmpty = path.empty();
  const float zero = 0.0f;
  // At a node in the middle of a path the walker goes straight on, so no stop is reported and the
  // animation keeps its rate.
  if (pathWasEmpty) {
    if (Entity* entity = getEntity()) entity->emit("onSetAnimationSpeed", 1.0f);
    notifyEntity("onTravelSpeedChanged", &zero);
    resetForward = true;
  }
  // Cleared right before the notice, so that a request found afterwards was made during it.
  moveRequested = false;
  if (toNode == nullptr || fromNode == nullptr) return;
  // Copied, as a move made by a script during the notice changes toNode and fromNode.
  const int32_t arrivedAt = toNode->id;
  const int32_t cameFrom = fromNode->id;
  const uint64_t pathsBefore = pathChanges;
  notifyEntity("onArrivedAt", &arrivedAt, &cameFrom);
  const Entity* entity = getEntity();
  if (entity == nullptr || entity->isDestroyed()) return;
  if (moveRequested) {
    // A script moved, snapped, stopped or cancelled: its request stands, and
    // the stored path is dropped unless the request set a path of its own
    // (a move straight to a neighbour leaves it alone).
    if (pathChanges == pathsBefore) clearPath();
    // The stop was not reported above because a path was still stored; now that the script has
    // left the walker standing without one, it is.
    if (state == 0 && !pathWasEmpty && path.empty()) {
      notifyEntity("onTravelSpeedChanged", &zero);
      resetForward = true;
    }
    return;
  }
  followPath(*toNode);
}

void ComponentNodeWalker::updateSegmentRate() {
  const float length = pointWindow[1].getDistanceBetween(pointWindow[2]);
  const float rate = 0.5f / length;
  // The negated comparison also catches a NaN length, and the second test a length so small that
  // the division overflows.
  zeroLengthSegment = !(length > 0.0f) || !std::isfinite(rate);
  segmentRate = zeroLengthSegment ? 0.0f : rate;
  const float reported = segmentRate;
  notifyEntity("onTravelSpeedChanged", &reported);
  setScriptVariable("speed", &reported);
}

void ComponentNodeWalker::updateSpeed() {
  const float b = baseSpeed;
  // True while another segment or spline follows. With 6 points and no path, pointIndex 0 and 1
  // cruise and 2 is the last segment.
  const bool cruising = !path.empty() || pointIndex + 5 <= pointCount();
  if (!cruising && !slowToStop) {
    // The last segment keeps the speed of the frame before, factor and
    // halving already applied.
  } else {
    float v = 0.0f;
    if (!cruising) {
      // Slows down towards the end: with base 80, t 0.5 gives 40. The floor of a fifth, here 16,
      // lets the walker arrive instead of creeping ever slower.
      v = std::fmax((1.0f - t) * b, 0.2f * b);
    } else {
      v = speed = b;
      if (!constantSpeed) v = speed = headingFactor(travelAngle) * b;
      const Entity* entity = getEntity();
      DriverInput* input = DriverInput::getSingleton();
      if (cursorSpeed && entity != nullptr && input != nullptr) {
        const float d = entity->getScreenPosition().getDistanceBetween(input->getControllerPosition(0));
        // Up to a distance of 100 the speed is unchanged, at 175 it is 1.3 times as high, and from
        // 250 on 1.6 times.
        const float k = std::fmin(1.0f, std::fmax(0.0f, (d - 100.0f) / 150.0f));
        v = speed * (1.0f + 0.6f * k);
      }
      // angleDelta is the change between the last two reported headings, so a bend slows the
      // walker to two thirds, but not below 5.
      if (slowCurves && angleDelta > 1.0f) v = std::fmax(v * 2.0f / 3.0f, 5.0f);
    }
    speed = speedFactor * v;
    if (halfSpeed && speed > 0.0f) speed *= 0.5f;
  }
  // A base speed of 0 plays the animation at 0 rather than NaN.
  float rate = speed / b;
  if (b == 0.0f || !std::isfinite(rate)) {
    rate = 0.0f;
  } else if (std::fabs(rate) <= FLT_EPSILON) {
    rate = 1.0f;
  }
  if (Entity* entity = getEntity()) entity->emit("onSetAnimationSpeed", rate);
}

void ComponentNodeWalker::reportTravelAngle(const Vector3& from, const Vector3& to) {
  // Without movement in the plane there is no direction to normalize, so the last angle stands.
  if (inPlane(from) == inPlane(to)) return;
  Vector3 heading = inPlane(to) - inPlane(from);
  heading.normalize();
  // Rounding can push the product slightly past 1, where acos would give NaN.
  const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Vector3(1.0f, 0.0f, 0.0f).dot(heading)));
  float angle = std::acos(cosine) * 57.29578f;
  // acos covers only 0..180, so headings with negative y are mirrored: (0, -1) gives 90, then 270,
  // "S".
  if (heading.y < 0.0f) angle = 360.0f - angle;
  angleDelta = std::fabs(travelAngle - angle);
  travelAngle = angle;
  notifyEntity("onTravelAngleChanged", &angle);
  const char* name = directionName(angle);
  // Comparing pointers is enough, since the names come from the one table kDirectionNames.
  if (direction != nullptr && direction == name) return;
  notifyEntity("onTravelDirectionChanged", name);
  direction = name;
}

void ComponentNodeWalker::updateForwardPoint(float dt) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return;
  if (state == 0) {
    forwardPoint = interpolate(forwardPoint, kZeroVector, dt * 0.4f);
    return;
  }
  const Vector3 at = inPlane(entity->getPosition());
  // No movement since the last reported position gives no heading, so the forward point keeps its
  // value.
  if (at == inPlane(lastAnglePosition)) return;
  Vector3 heading = at - inPlane(lastAnglePosition);
  heading.normalize();
  heading.scale(forwardScale);
  // The first heading after a stop is taken as it is; later ones are blended in by dt.
  if (resetForward) {
    resetForward = false;
    forwardPoint = heading;
  } else {
    forwardPoint = interpolate(forwardPoint, heading, dt);
  }
}

int32_t registerComponentNodeWalker(ComponentFactoryTable& table) {
  return registerType<ComponentNodeWalker>(table, "NodeWalker");
}

}  // namespace Vesk
