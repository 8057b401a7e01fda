// A* over the spline map. Records are kept per node id; the open set is a
// heap ordered by f = g + h and then by node id, so candidates with equal f
// all stay in the search and are taken in id order, which keeps results the
// same from run to run. A record whose cost improves is pushed again and its
// older heap entries are skipped when they come up; a closed node whose cost
// improves is opened again.
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include "engine/spline_map.h"

namespace Vesk {

namespace {

enum class Visit : uint8_t { kUnseen, kOpen, kClosed };

struct Record {
  float g = 0.0f;
  float h = 0.0f;
  const SplineMap::Node* parent = nullptr;
  Visit visit = Visit::kUnseen;
};

// NaN costs (from positions a script made NaN) sort last instead of breaking
// the set's order.
float orderOf(const Record& record) {
  const float f = record.g + record.h;
  return std::isnan(f) ? std::numeric_limits<float>::infinity() : f;
}

// Whether a heap entry still holds its record's cost (NaN costs included).
bool sameCost(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The first spline of node's list that leads to parent; null when none does.
SplineMap::Spline* joining(const SplineMap::Node& node, const SplineMap::Node* parent) {
  for (SplineMap::Spline* spline : node.splines) {
    if (spline->otherEnd(&node) == parent) return spline;
  }
  return nullptr;
}

}  // namespace

void SplineMap::findPath(const Node* start, const Node* goal, Path& path, const LockSet* locks) const {
  path.clear();
  if (!belongs(start) || !belongs(goal) || start == goal) return;

  std::vector<Record> records(nodes.size());
  // (f, node id, g): the g tells a current entry from one its record outgrew.
  using Entry = std::tuple<float, int, float>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  auto openRecord = [&](const Node& node, const Node* parent, float g, float h) {
    Record& record = records[static_cast<std::size_t>(node.id)];
    record = Record{g, h, parent, Visit::kOpen};
    open.emplace(orderOf(record), node.id, g);
  };

  openRecord(*start, nullptr, 0.0f, start->position.getDistanceBetween(goal->position));
  bool reached = false;
  while (!open.empty()) {
    const int id = std::get<1>(open.top());
    const float entryCost = std::get<2>(open.top());
    open.pop();
    Record& current = records[static_cast<std::size_t>(id)];
    if (current.visit != Visit::kOpen || !sameCost(current.g, entryCost)) continue;
    const Node& node = nodes[static_cast<std::size_t>(id)];
    current.visit = Visit::kClosed;
    if (&node == goal) {
      reached = true;
      break;
    }
    for (const Spline* spline : node.splines) {
      const Node* next = spline->otherEnd(&node);
      if (next == nullptr || (locks != nullptr && locks->count(next->lockGroup) != 0)) continue;
      const float g = current.g + node.position.getDistanceBetween(next->position);
      Record& record = records[static_cast<std::size_t>(next->id)];
      if (record.visit == Visit::kOpen) {
        if (g < record.g) openRecord(*next, &node, g, record.h);
        continue;
      }
      if (record.visit == Visit::kClosed && !(g < record.g)) continue;
      openRecord(*next, &node, g, next->position.getDistanceBetween(goal->position));
    }
  }
  if (!reached) return;

  // Back from the goal along the parents. A chain that does not end at the
  // start within one step per node gives no path rather than a loop.
  const Node* node = goal;
  for (std::size_t steps = 0; node != start; ++steps) {
    const Node* parent = records[static_cast<std::size_t>(node->id)].parent;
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
