// The "NodeWalker" component: moves its entity along the scene's spline map.
// The walker always stands at, or travels toward, one node (toNode), along
// one spline. Within a spline it runs in straight lines between consecutive
// points, holding a window of four points in travel order and moving between
// the second and the third; it lands on the spline's last point on arrival.
// Entity events steer it: go to a node (along one spline, or along the path
// the map's A* search finds), in a compass direction, to the finger; stop;
// snap; lock groups of nodes away. While it travels it adjusts its speed for
// the heading, the finger's distance, bends and the last segment, tells the
// entity's animation how fast to play ("onSetAnimationSpeed"), keeps a
// smoothed forward vector, and reports to the scripts through notifyEntity:
// "onMoveToNode", "onArrivedAt", "onTravelSpeedChanged", "onTravelAngleChanged"
// and "onTravelDirectionChanged".
//
// The map is the one the global question "onGetSplineMap" answers, fetched at
// the first step that needs it (which snaps to node 0). Nodes and splines are
// borrowed from it; the scene switch destroys the entities before it clears
// the map. Node ids from events are checked against the map. Every loop over
// a frame's step is bounded, a zero-length segment is passed in one frame, and
// a turn back where no four points lie behind the walker starts the reversed
// spline from its beginning.
//
// XML children: Speed (a number), InitialNode (an integer; 0 when absent).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/spline_map.h"

namespace Vesk {

class ComponentNodeWalker : public Component {
 public:
  // The compass names of headings, by floor((angle + 22.5) / 45) (8 is 0).
  static constexpr const char* kDirectionNames[] = {"E", "NE", "N", "NW", "W", "SW", "S", "SE"};
  // The name of a heading in degrees (any value; NaN gives "E"). Borrowed
  // from kDirectionNames.
  static const char* directionName(float degrees);

  // The speed factor of a heading when the speed is not constant: 0.6
  // heading up (strictly between 50 and 130 degrees), 1.4 heading down
  // (strictly between 230 and 310), else 1.
  static float headingFactor(float travelAngle);

  static constexpr float kDefaultSpeed = 80.0f;
  // Most segments one frame's step may pass.
  static constexpr int kMaxAdvancesPerFrame = 1024;

  ComponentNodeWalker() = default;
  // Connects the handlers, sets the script variable speed to 0 and moves the
  // entity to a position chosen while loading.
  void setEntity(Entity* entity) override;
  // Speed and InitialNode; then the map is fetched and the walker snaps to
  // the initial node.
  void load(const TiXmlElement& element) override;

  // Stands the walker at node id (ignored outside the map or for a node
  // without splines), at the far end of the node's first spline.
  void snapToNode(int id);
  // Starts toward node id with the speed factor: directly when a spline joins
  // the current node to it (turning back when it is the node just left),
  // else along the path the map finds. Locked or unreachable nodes, ids
  // outside the map and the node it stands at change nothing.
  void moveToNode(int id, float factor);

  // The travel-order point i of the current spline: 0 at fromNode, n - 1 at
  // toNode; an index past the end gives the last. (0, 0, 0) without spline.
  Vector3 getPathPoint(uint64_t i) const;

  // The map, borrowed from the game state; null until fetched.
  SplineMap* getSplineMap() const { return splineMap; }
  const SplineMap::Node* getFromNode() const { return fromNode; }
  const SplineMap::Node* getToNode() const { return toNode; }
  const SplineMap::Spline* getSpline() const { return spline; }
  // Splines still to travel after the current one; borrowed from the map.
  const SplineMap::Path& getPath() const { return path; }
  bool isTravelling() const { return state == 1; }
  float getBaseSpeed() const { return baseSpeed; }
  float getSpeed() const { return speed; }
  float getT() const { return t; }
  float getSegmentRate() const { return segmentRate; }
  uint64_t getPointIndex() const { return pointIndex; }
  float getTravelAngle() const { return travelAngle; }
  const Vector3& getForwardPoint() const { return forwardPoint; }
  const std::set<int32_t>& getLocks() const { return locks; }

  // Handlers; node ids and numbers arrive as floats in the low half of data1
  // or data2, questions answer in data1 with PARAM_GIVEN in data2.
  void onUpdate(void* data);
  void onSetTravelSpeed(void* data);
  void onMoveToNode(void* data);
  void onMoveToDirection(void* data);
  void onGetNodeAtDirection(void* data);
  void onSnapToNode(void* data);
  void onMoveToCursor(void* data);
  void onGetClosestPointToCursor(void* data);
  void onGetForwardPoint(void* data);
  void onCancelPathing(void* data);
  void onGetCurrentNode(void* data);
  void onAddLock(void* data);
  void onRemoveLock(void* data);
  void onSetConstantSpeed(void* data);
  void onDoCursorSpeed(void* data);
  void onGetTravelSpeed(void* data);
  void onSetSlowToStop(void* data);
  void onSetHalfSpeed(void* data);
  void onSetSlowCurves(void* data);
  void onSnapToNearestNode(void* data);
  void onGetNearestNode(void* data);
  void onForceStop(void* data);
  void onResetDirection(void* data);
  void onGetNearestNodeAt(void* data);
  void onResetForwardPoint(void* data);
  void onGetNearestNodeInRect(void* data);
  void onGetTravelAngle(void* data);
  void onEnableSendPosition(void* data);
  void onDisableSendPosition(void* data);
  void onGetPathCount(void* data);
  void onIsMoving(void* data);
  void onSetForwardOffset(void* data);
  void onIsNodeReachable(void* data);

 private:
  // Asks for the map when there is none yet and snaps to node 0 on getting
  // it; false while there is none.
  bool fetchMap();
  // The frame's movement: speed, t, advancing, the entity's position.
  void step(float frameSeconds);
  // Moves the window one point on, or arrives at toNode.
  void advance();
  void updateSpeed();
  void updateSegmentRate();
  void updateForwardPoint(float dt);
  void reportTravelAngle(const Vector3& from, const Vector3& to);
  // Points first to first + 3 in travel order into pointWindow.
  void fillWindow(uint64_t first);
  // Marks a move request (read after "onArrivedAt").
  void requestMove();
  // Empties the path; with every new path, counted in pathChanges.
  void clearPath();
  // Follows the first spline of path from node at with speedFactor and drops
  // that spline, unless the move started a new request meanwhile.
  void followPath(const SplineMap::Node& at);
  // The locks for the map's searches; null when the walker has none.
  const SplineMap::LockSet* searchLocks() const;
  // The entity's position becomes (point.x, point.y, its own z), notified.
  void placeEntity(const Vector3& point);
  uint64_t pointCount() const;

  float baseSpeed = kDefaultSpeed;
  float speed = kDefaultSpeed;
  float speedFactor = 1.0f;
  float t = 0.0f;
  float segmentRate = 1.0f;
  // The current segment has no length: it is passed at the next step.
  bool zeroLengthSegment = false;
  SplineMap* splineMap = nullptr;
  SplineMap::Node* fromNode = nullptr;
  SplineMap::Node* toNode = nullptr;
  SplineMap::Spline* spline = nullptr;
  std::optional<Vector3> pendingPosition;
  std::array<TConnection<ComponentNodeWalker>, 33> connections;
  std::array<Vector3, 4> pointWindow{};
  uint64_t pointIndex = 0;
  const char* direction = nullptr;
  std::set<int32_t> locks;
  // locks as the map's searches take them (groups outside 16 bits match no
  // node and are left out).
  SplineMap::LockSet lockGroups;
  SplineMap::Path path;
  SplineMap::Path reachablePath;
  int32_t reachableFrom = 0;
  int32_t reachableTo = 0;
  bool justSnapped = false;
  bool moveRequested = false;
  // Counts requests, so a path step can tell whether a notice it caused
  // asked for another move.
  uint64_t requestCount = 0;
  // Counts the paths set or cleared, so an arrival can tell whether a move
  // requested during its notice replaced the stored path.
  uint64_t pathChanges = 0;
  Vector3 lastAnglePosition;
  Vector3 forwardPoint;
  Vector3 forwardOffset;
  bool resetForward = false;
  float angleInterval = 0.04f;
  float angleTimer = 0.04f;
  float angleDelta = 0.0f;
  float travelAngle = 0.0f;
  Vector3 forwardScale{1.0f, 0.6f, 1.0f};
  bool constantSpeed = true;
  bool cursorSpeed = false;
  bool slowCurves = false;
  bool slowToStop = true;
  bool halfSpeed = false;
  bool sendPosition = true;
  int32_t state = 0;
};

// Registers ComponentNodeWalker under "NodeWalker"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentNodeWalker(ComponentFactoryTable& table);

}  // namespace Vesk
