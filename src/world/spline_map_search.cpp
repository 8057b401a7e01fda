// A* over the spline map. Records are kept per node id; the open set is a
// 4-ary heap of keys that order by f = g + h and then by node id (one
// integer comparison), so candidates with equal f all stay in the search and
// are taken in id order, which keeps results the same from run to run. A
// record whose cost improves is pushed again and its older keys are passed
// over when they come up; a closed node whose cost improves is opened again.
// The search walks the map's table of links (node ids, not splines) over the
// records, which it fills at its start with the nodes' positions and locks
// (contiguous, so the walk stays in cache; scripts may move nodes between
// searches, never during one). Each link's length is kept beside the table
// and measured again only when a link or a node's position changed. Records,
// lengths and heap are kept between searches, so a search allocates nothing
// once the map has been searched.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "world/spline_map.h"

namespace Vesk {

namespace {

// The open set's order of (f = g + h, id). g and h are sums of distances,
// so f is at least +0 or NaN: adding +0 makes a -0 +0, and every NaN's bits
// (of either sign) lie above those of +inf, so NaN costs sort as +inf, last,
// instead of breaking the set's order. No branch.
uint64_t orderOf(float g, float h, int32_t id) {
  const uint32_t bits = std::bit_cast<uint32_t>(g + h + 0.0f);
  const uint32_t f = std::min(bits, std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()));
  return (static_cast<uint64_t>(f) << 32) | static_cast<uint32_t>(id);
}

// The open set: a min-heap of keys in which each key has four children, over
// storage kept between searches. The four slots after the last key hold the
// greatest key, so the way down compares four children without counting
// them.
class OpenHeap {
 public:
  explicit OpenHeap(std::vector<uint64_t>& kept) : storage(kept) {
    if (storage.size() < 4 * kArity) storage.resize(4 * kArity);
    keys = storage.data();
    std::fill_n(keys, kArity, kNone);
  }

  bool empty() const { return size == 0; }

  void push(uint64_t key) {
    if (size + kArity + 1 > storage.size()) {
      storage.resize(2 * storage.size());
      keys = storage.data();
    }
    const std::size_t hole = size++;
    keys[size + kArity - 1] = kNone;
    fill(hole, key);
  }

  uint64_t top() const { return keys[0]; }

  // Takes the smallest key out.
  void pop() {
    const uint64_t last = keys[--size];
    keys[size] = kNone;
    refillTop(last);
  }

  // Takes the smallest key out and puts key in, in one pass.
  void replaceTop(uint64_t key) { refillTop(key); }

 private:
  static constexpr std::size_t kArity = 4;
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  // The hole at the top goes down along the smallest children to a leaf (the
  // choice made without a branch), and key fills it from there.
  void refillTop(uint64_t key) {
    std::size_t hole = 0;
    for (std::size_t child = 1; child < size; child = kArity * hole + 1) {
      // The smaller of the first two, the smaller of the last two, then the
      // smaller of those (written as selects: std::min compiles to branches
      // here, which mispredict).
      const uint64_t a = keys[child], b = keys[child + 1], c = keys[child + 2], d = keys[child + 3];
      const std::size_t left = b < a ? child + 1 : child;
      const uint64_t leftKey = b < a ? b : a;
      const std::size_t right = d < c ? child + 3 : child + 2;
      const uint64_t rightKey = d < c ? d : c;
      const bool rightSmaller = rightKey < leftKey;
      keys[hole] = rightSmaller ? rightKey : leftKey;
      hole = rightSmaller ? right : left;
    }
    fill(hole, key);
  }

  // Puts key in the hole after moving it up past the greater parents.
  void fill(std::size_t hole, uint64_t key) {
    while (hole > 0) {
      const std::size_t parent = (hole - 1) / kArity;
      if (!(key < keys[parent])) break;
      keys[hole] = keys[parent];
      hole = parent;
    }
    keys[hole] = key;
  }

  std::vector<uint64_t>& storage;
  uint64_t* keys = nullptr;
  std::size_t size = 0;
};

// Whether a and b hold the same bits (a NaN equals itself).
bool sameBits(const Vector3& a, const Vector3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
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
      if (const Node* next = spline->otherEnd(&node)) linkTarget.push_back(next->id);
    }
  }
  linkStart[nodes.size()] = static_cast<int32_t>(linkTarget.size());
  search.lengthsCurrent = false;
}

// A link's length is the step's cost between its two records' positions.
void SplineMap::measureLinks() const {
  SearchScratch& scratch = search;
  const SearchRecord* const recordOf = scratch.records.data();
  scratch.linkLength.resize(linkTarget.size());
  for (std::size_t id = 0; id + 1 < linkStart.size(); ++id) {
    const Vector3& position = recordOf[id].position;
    for (auto link = static_cast<std::size_t>(linkStart[id]); link < static_cast<std::size_t>(linkStart[id + 1]); ++link) {
      scratch.linkLength[link] = position.getDistanceBetween(recordOf[linkTarget[link]].position);
    }
  }
  scratch.lengthsCurrent = true;
}

void SplineMap::findPath(const Node* start, const Node* goal, Path& path, const LockSet* locks) const {
  path.clear();
  if (!belongs(start) || !belongs(goal) || start == goal) return;

  SearchScratch& scratch = search;
  std::vector<SearchRecord>& records = scratch.records;
  records.resize(nodes.size());
  std::vector<uint16_t>& locked = scratch.locked;
  locked.clear();
  if (locks != nullptr) locked.assign(locks->begin(), locks->end());
  // Every record starts unseen (g +inf) or locked (g -inf, so no step
  // improves it), with the node's position.
  const Vector3 goalPosition = goal->position;
  const int32_t goalId = goal->id;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  SearchRecord* const recordOf = records.data();
  const uint16_t* const lockedFirst = locked.data();
  const uint16_t* const lockedLast = lockedFirst + locked.size();
  // Records keep the positions of the last search, so a move shows here.
  bool moved = false;
  for (const Node& node : nodes) {
    SearchRecord& record = recordOf[node.id];
    if (!sameBits(record.position, node.position)) {
      record.position = node.position;
      moved = true;
    }
    record.g = kInfinity;
    record.visit = SearchRecord::kUnseen;
    if (lockedFirst != lockedLast && std::binary_search(lockedFirst, lockedLast, node.lockGroup)) {
      record.g = -kInfinity;
      record.visit = SearchRecord::kLocked;
    }
  }

  if (moved || !scratch.lengthsCurrent) measureLinks();
  const float* const lengthOf = scratch.linkLength.data();

  OpenHeap open(scratch.open);
  SearchRecord& first = records[static_cast<std::size_t>(start->id)];
  first.g = 0.0f;
  first.h = start->position.getDistanceBetween(goalPosition);
  first.parent = -1;
  first.visit = SearchRecord::kOpen;
  open.push(orderOf(first.g, first.h, start->id));
  bool reached = false;
  while (!open.empty()) {
    const uint64_t key = open.top();
    const auto id = static_cast<int32_t>(key & 0xFFFFFFFFu);
    SearchRecord& current = records[static_cast<std::size_t>(id)];
    // A key its record outgrew, or one of a closed record, is passed over.
    // Equal keys are taken one after the other: the first takes the record.
    if (current.visit != SearchRecord::kOpen || orderOf(current.g, current.h, id) != key) {
      open.pop();
      continue;
    }
    current.visit = SearchRecord::kClosed;
    if (id == goalId) {
      reached = true;
      break;
    }
    const float currentG = current.g;
    const int32_t* link = linkTarget.data() + linkStart[static_cast<std::size_t>(id)];
    const int32_t* end = linkTarget.data() + linkStart[static_cast<std::size_t>(id) + 1];
    // The first key this step adds takes the place of the one it took.
    bool topTaken = false;
    for (; link != end; ++link) {
      SearchRecord& record = records[static_cast<std::size_t>(*link)];
      // A node already seen gains only from a lower cost (NaN costs never
      // are); an unseen node is opened whatever its cost, a NaN one too.
      const bool unseen = record.visit == SearchRecord::kUnseen;
      const float g = currentG + lengthOf[link - linkTarget.data()];
      if (!(g < record.g) && !unseen) continue;
      // An unseen node's distance to the goal is measured on its first
      // opening (always computed, so that no branch chooses).
      const float fresh = record.position.getDistanceBetween(goalPosition);
      record.h = unseen ? fresh : record.h;
      record.g = g;
      record.parent = id;
      record.visit = SearchRecord::kOpen;
      const uint64_t next = orderOf(g, record.h, *link);
      if (topTaken) {
        open.push(next);
      } else {
        open.replaceTop(next);
        topTaken = true;
      }
    }
    if (!topTaken) open.pop();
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
