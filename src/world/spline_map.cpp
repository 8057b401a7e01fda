/*
 * Turns the records of spline files into nodes and splines that point at each other, and answers
 * nearest-node questions by scanning all nodes. load reads a file and passes it to add, which
 * checks it, appends its records and then has the search links rebuilt. A node's id equals its
 * index in the deque, and lookups and the ownership test rely on that. The groups set through
 * lock() are separate from the lock set a caller passes to a search.
 */
#include "world/spline_map.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/event.h"
#include "core/log.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "world/spline_map_file.h"

namespace Vesk {

namespace {

// Tests the caller's set; a null set locks nothing, and groups locked through lock() have no
// effect here.
bool isLockedOut(const SplineMap::Node& node, const SplineMap::LockSet* locks) {
  return locks != nullptr && locks->count(node.lockGroup) != 0;
}

// y is unsigned, so it becomes a float before it is negated: 200 gives -200, where negating first
// would wrap to a huge positive number.
Vector3 worldPoint(uint32_t x, uint32_t y) {
  return Vector3(static_cast<float>(x), -static_cast<float>(y), 0.0f);
}

// Splines off their nodes named one by one in a file's warnings; the rest are
// counted in one more line.
constexpr std::size_t kSplinesToldByName = 5;

void warnOfSplinesOffTheirNodes(const std::string& path, const SplineFile& file) {
  const std::vector<std::string> lines = splinesOffTheirNodes(file);
  // With 8 lines, five are logged in full and the closing line reports 3 more.
  const std::size_t told = std::min(lines.size(), kSplinesToldByName);
  for (std::size_t i = 0; i < told; ++i) {
    log(LOG_WARNING, "SplineMap: \"%s\": %s; walkers take its points as they are\n", path.c_str(),
        lines[i].c_str());
  }
  if (lines.size() > told) {
    log(LOG_WARNING, "SplineMap: \"%s\": %zu more splines do not run from their first node to their second\n",
        path.c_str(), lines.size() - told);
  }
}

}  // namespace

SplineMap::SplineMap() {
  if (EventManager* events = EventManager::getSingleton()) {
    debugModeConnection.connect(events->getSignal("onDebugMode"), this, &SplineMap::onDebugMode);
  }
}

SplineMap::~SplineMap() {
  // Runs while the nodes still exist, since the scripts' handles are found by the addresses of the
  // node positions.
  detachScriptHandles();
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void SplineMap::onDebugMode(void* data) {
  const Event* event = static_cast<const Event*>(data);
  EventManager* events = EventManager::getSingleton();
  if (event == nullptr || events == nullptr) return;
  if (event->data1 != 0) {
    renderTextConnection.connect(events->getSignal("onRenderText"), this, &SplineMap::renderNodeIds);
  } else {
    renderTextConnection.disconnect();
  }
}

void SplineMap::renderNodeIds(void* /*data*/) {
  if (textWriter == nullptr) return;
  const Vector3 scale(0.5f, 0.5f, 1.0f);
  const Colour red{255, 0, 0, 192};
  for (const Node& node : nodes) {
    const Vector3 at(node.position.x, node.position.y, -500.0f);
    textWriter("conduit_itc", std::to_string(node.id), at, scale, red);
  }
}

bool SplineMap::load(const std::string& path) {
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  const t_FileEntry* entry = files != nullptr ? files->loadResource(path.c_str(), true) : nullptr;
  if (entry == nullptr) {
    log(LOG_ERROR, "SplineMap: cannot read \"%s\"\n", path.c_str());
    return false;
  }
  SplineFile file;
  std::string error;
  std::string cut;
  // add runs when the read succeeded, and either step leaves its reason in error. A refused file
  // has not touched the map.
  if (!readSplineFile(*entry, file, error, &cut) || !add(file, error)) {
    log(LOG_ERROR, "SplineMap: \"%s\" is damaged: %s\n", path.c_str(), error.c_str());
    return false;
  }
  if (!cut.empty()) {
    log(LOG_WARNING, "SplineMap: \"%s\" is cut short (%s): the sections before it are kept\n", path.c_str(),
        cut.c_str());
  }
  warnOfSplinesOffTheirNodes(path, file);
  return true;
}

bool SplineMap::add(const SplineFile& file, std::string& error) {
  // The check comes before anything is appended: the index lookups below are unchecked, and a bad
  // file must not leave half its nodes behind.
  if (!checkSplineFile(file, error)) return false;
  // File records count nodes from 0, so their ends are shifted by the nodes already present: with
  // 10 loaded, end 2 means node 12.
  const std::size_t firstNode = nodes.size();
  for (const SplineFile::NodeRecord& record : file.nodes) {
    Node& node = nodes.emplace_back();
    node.position = worldPoint(record.x, record.y);
    node.id = static_cast<int>(nodes.size() - 1);
    node.lockGroup = record.lockGroup;
    node.extra = record.extra;
    node.kept = record.kept;
  }
  for (const SplineFile::SplineRecord& record : file.splines) {
    // Growing a deque at its end keeps its elements in place, so the raw pointers between nodes
    // and splines survive later loads.
    Spline& spline = splines.emplace_back();
    spline.points.reserve(static_cast<std::size_t>(record.pointCount));
    for (int j = 0; j < record.pointCount; ++j) {
      // Points are reached in two steps: the spline's run in pointIndices gives the numbers of its
      // points in the file's point table.
      const SplineFile::PointRecord& point = file.points[file.pointIndices[record.firstIndex + std::size_t(j)]];
      spline.points.push_back(worldPoint(point.x, point.y));
    }
    spline.first = &nodes[firstNode + static_cast<std::size_t>(record.firstEnd)];
    spline.second = &nodes[firstNode + static_cast<std::size_t>(record.secondEnd)];
    // A spline whose two ends are the same node is entered twice in that node's list.
    spline.first->splines.push_back(&spline);
    spline.second->splines.push_back(&spline);
  }
  rebuildLinks();
  return true;
}

void SplineMap::clear() {
  // Has to come before the nodes are dropped, because it walks them for their addresses.
  detachScriptHandles();
  nodes.clear();
  splines.clear();
  lockedGroups.clear();
  // Brings the link tables down to the empty map, so they hold no ids of dropped nodes.
  rebuildLinks();
}

void SplineMap::detachScriptHandles() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  for (const Node& node : nodes) lua->detachObject(&node.position);
}

void SplineMap::lock(int group) { lockedGroups.insert(static_cast<uint16_t>(group)); }

void SplineMap::unlock(int group) { lockedGroups.erase(static_cast<uint16_t>(group)); }

bool SplineMap::isLocked(unsigned group) const {
  // The range test precedes the cut to 16 bits; without it 65537 would be reported as locked
  // whenever group 1 is.
  return group <= 0xFFFFu && lockedGroups.count(static_cast<uint16_t>(group)) != 0;
}

SplineMap::Node* SplineMap::getNode(int index) {
  return index >= 0 && index < getNodeCount() ? &nodes[static_cast<std::size_t>(index)] : nullptr;
}

const SplineMap::Node* SplineMap::getNode(int index) const {
  return index >= 0 && index < getNodeCount() ? &nodes[static_cast<std::size_t>(index)] : nullptr;
}

const Vector3* SplineMap::getPosition(int node) const {
  const Node* found = getNode(node);
  return found != nullptr ? &found->position : nullptr;
}

bool SplineMap::setLockGroup(int node, int group) {
  Node* found = getNode(node);
  if (found == nullptr) return false;
  found->lockGroup = static_cast<uint16_t>(group);
  return true;
}

uint16_t SplineMap::getLockGroup(int node) const {
  const Node* found = getNode(node);
  return found != nullptr ? found->lockGroup : 0;
}

SplineMap::Node* SplineMap::getNearestNode(const Vector3& point, const LockSet* locks, float radius) {
  // A radius of 0 gives null even when a node lies exactly on the point.
  if (radius == 0.0f) return nullptr;
  Node* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (Node& node : nodes) {
    if (isLockedOut(node, locks)) continue;
    const float distance = node.position.getDistanceBetween(point);
    // The strict comparison keeps the earlier node, the one with the lower id, when distances are
    // equal.
    if (distance < best) {
      nearest = &node;
      best = distance;
    }
  }
  if (nearest == nullptr) return nullptr;
  // With the nearest node 30 away, a radius of 50 or 30 returns it and 20 gives null. Negative
  // radii other than -1 also give null.
  return radius == -1.0f || radius >= best ? nearest : nullptr;
}

SplineMap::Node* SplineMap::getNearestNodeInRect(const Vector3& point, const Rect& rect, const LockSet* locks) {
  Node* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (Node& node : nodes) {
    if (isLockedOut(node, locks) || !rect.contains(node.position)) continue;
    const float distance = node.position.getDistanceBetween(point);
    if (distance < best) {
      nearest = &node;
      best = distance;
    }
  }
  return nearest;
}

// Another map's node can carry an id that is valid here, so the address is compared too. The id is
// read through the pointer, so the node must still exist.
bool SplineMap::belongs(const Node* node) const {
  return node != nullptr && getNode(node->id) == node;
}

}  // namespace Vesk
