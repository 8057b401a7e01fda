// A* over the spline map. Records are kept per node id; the open set is a
// heap ordered by f = g + h and then by node id (one integer comparison), so
// candidates with equal f all stay in the search and are taken in id order,
// which keeps results the same from run to run. A record whose cost improves
// is pushed again and its older heap entries are skipped when they come up; a
// closed node whose cost improves is opened again. The search walks the map's
// table of links (node ids, not splines) over the records, which hold a copy
// of the nodes' positions and locks made at its start (contiguous, so the
// walk stays in cache; scripts may move nodes between searches, never during
// one). Records and heap are kept between
// searches, each record stamped with the search that wrote it, so a search
// allocates nothing once the map has been searched.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/spline_map.h"

namespace Vesk {

namespace {

// The open set's order of (f = g + h, id). NaN costs (from positions a script
// made NaN) sort last instead of breaking the set's order; f is a sum of
// distances, so at least +0 (a -0 counts as +0, as in a float comparison).
uint64_t orderOf(float g, float h, int32_t id) {
  float f = g + h;
  if (std::isnan(f)) f = std::numeric_limits<float>::infinity();
  if (f == 0.0f) f = 0.0f;
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(f)) << 32) | static_cast<uint32_t>(id);
}

// Whether a heap entry still holds its record's cost (NaN costs included).
bool sameCost(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The open set is a 4-ary min-heap of entries by their order: half as deep
// as a binary one. (Templates, so the search's private entry type need not be
// named here.)
template <typename Entry>
void pushOpen(std::vector<Entry>& heap, const Entry& entry) {
  std::size_t hole = heap.size();
  heap.push_back(entry);
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 4;
    if (heap[parent].order <= entry.order) break;
    heap[hole] = heap[parent];
    hole = parent;
  }
  heap[hole] = entry;
}

template <typename Entry>
Entry popOpen(std::vector<Entry>& heap) {
  const Entry top = heap.front();
  const Entry last = heap.back();
  heap.pop_back();
  const std::size_t size = heap.size();
  if (size == 0) return top;
  std::size_t hole = 0;
  for (;;) {
    const std::size_t first = hole * 4 + 1;
    if (first >= size) break;
    std::size_t least = first;
    if (first + 4 <= size) {
      // All four children: two pairs, then the pairs' winners (no branches to
      // mispredict).
      const std::size_t left = heap[first + 1].order < heap[first].order ? first + 1 : first;
      const std::size_t right = heap[first + 3].order < heap[first + 2].order ? first + 3 : first + 2;
      least = heap[right].order < heap[left].order ? right : left;
    } else {
      for (std::size_t child = first + 1; child < size; ++child) {
        if (heap[child].order < heap[least].order) least = child;
      }
    }
    if (last.order <= heap[least].order) break;
    heap[hole] = heap[least];
    hole = least;
  }
  heap[hole] = last;
  return top;
}

// The first spline of node's list that leads to parent; null when none does.
SplineMap::Spline* joining(const SplineMap::Node& node, const SplineMap::Node* parent) {
  for (SplineMap::Spline* spline : node.splines) {
    if (spline->otherEnd(&node) == parent) return spline;
  }
  return nullptr;
}

}  // namespace

void SplineMap::rebuildLinks() {
  linkStart.assign(nodes.size() + 1, 0);
  linkTarget.clear();
  for (const Node& node : nodes) {
    linkStart[static_cast<std::size_t>(node.id)] = static_cast<int32_t>(linkTarget.size());
    for (const Spline* spline : node.splines) {
      const Node* next = spline->otherEnd(&node);
      linkTarget.push_back(next != nullptr ? next->id : -1);
    }
  }
  linkStart[nodes.size()] = static_cast<int32_t>(linkTarget.size());
}

void SplineMap::findPath(const Node* start, const Node* goal, Path& path, const LockSet* locks) const {
  path.clear();
  if (!belongs(start) || !belongs(goal) || start == goal) return;

  SearchScratch& scratch = search;
  if (scratch.records.size() != nodes.size()) {
    scratch.records.assign(nodes.size(), SearchRecord{});
    scratch.stamp = 0;
  }
  if (++scratch.stamp == 0) {
    std::fill(scratch.records.begin(), scratch.records.end(), SearchRecord{});
    scratch.stamp = 1;
  }
  const uint32_t stamp = scratch.stamp;
  std::vector<SearchRecord>& records = scratch.records;
  std::vector<uint16_t>& locked = scratch.locked;
  locked.clear();
  if (locks != nullptr) locked.assign(locks->begin(), locks->end());
  for (const Node& node : nodes) {
    SearchRecord& record = records[static_cast<std::size_t>(node.id)];
    record.position = node.position;
    record.locked = !locked.empty() && std::binary_search(locked.begin(), locked.end(), node.lockGroup);
  }

  std::vector<SearchEntry>& open = scratch.open;
  open.clear();
  auto openRecord = [&](int id, int parent, float g, float h) {
    SearchRecord& record = records[static_cast<std::size_t>(id)];
    record.g = g;
    record.h = h;
    record.parent = parent;
    record.stamp = stamp;
    record.visit = SearchRecord::kOpen;
    pushOpen(open, SearchEntry{orderOf(g, h, id), g});
  };

  const Vector3 goalPosition = goal->position;
  openRecord(start->id, -1, 0.0f, start->position.getDistanceBetween(goalPosition));
  bool reached = false;
  while (!open.empty()) {
    const SearchEntry entry = popOpen(open);
    const int32_t id = entry.id();
    SearchRecord& current = records[static_cast<std::size_t>(id)];
    if (current.visit != SearchRecord::kOpen || !sameCost(current.g, entry.g)) continue;
    current.visit = SearchRecord::kClosed;
    if (id == goal->id) {
      reached = true;
      break;
    }
    const Vector3 position = current.position;
    const float currentG = current.g;
    const auto first = static_cast<std::size_t>(linkStart[static_cast<std::size_t>(id)]);
    const auto last = static_cast<std::size_t>(linkStart[static_cast<std::size_t>(id) + 1]);
    for (std::size_t link = first; link < last; ++link) {
      const int nextId = linkTarget[link];
      if (nextId < 0) continue;
      SearchRecord& record = records[static_cast<std::size_t>(nextId)];
      if (record.locked) continue;
      const bool seen = record.stamp == stamp;
      // A step adds a distance (never negative), so a node seen at no more
      // than the current cost gains nothing from it (NaN costs included).
      if (seen && !(currentG < record.g)) continue;
      const float g = currentG + position.getDistanceBetween(record.position);
      if (seen && record.visit == SearchRecord::kOpen) {
        if (g < record.g) openRecord(nextId, id, g, record.h);
        continue;
      }
      if (seen && record.visit == SearchRecord::kClosed && !(g < record.g)) continue;
      openRecord(nextId, id, g, record.position.getDistanceBetween(goalPosition));
    }
  }
  if (!reached) return;

  // Back from the goal along the parents. A chain that does not end at the
  // start within one step per node gives no path rather than a loop.
  const Node* node = goal;
  for (std::size_t steps = 0; node != start; ++steps) {
    const int parentId = records[static_cast<std::size_t>(node->id)].parent;
    const Node* parent = parentId >= 0 ? &nodes[static_cast<std::size_t>(parentId)] : nullptr;
    Spline* spline = steps < nodes.size() && parent != nullptr ? joining(*node, parent) : nullptr;
    if (spline == nullptr) {
      path.clear();
      return;
    }
    path.push_front(spline);
    node = parent;
  }
}

}  // namespace Vesk
