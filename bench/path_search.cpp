// Path search on a generated map of 10,000 nodes (a 100 × 100 grid with
// jittered nodes and about a quarter of its inner links left out; the tests
// search the same kind of map): one A* search per iteration from the first
// node to the last, and one toward a goal whose group is locked, which visits
// every node it can reach before giving up. The map is built once, out of the
// timed loop. Times are per search in microseconds, each the best of five runs.
#include <benchmark/benchmark.h>

#include "best_of.h"
#include "world/spline_map.h"
#include "spline_maps.h"
#include "spline_writer.h"

namespace {

using Vesk::SplineMap;

constexpr int kColumns = 100;
constexpr int kRows = 100;
constexpr uint16_t kGoalGroup = 7;

class Map {
 public:
  static Map& get() {
    static Map map;
    return map;
  }

  SplineMap splines;

 private:
  Map() {
    Vesk::Tools::SplineMapDescription description = Vesk::Tools::makeGridMap(kColumns, kRows, 20, 1);
    description.nodes.back().lockGroup = kGoalGroup;
    SplineMaps::add(splines, description);
  }
};

void FindPath(benchmark::State& state, bool goalLocked) {
  SplineMap& map = Map::get().splines;
  const SplineMap::Node* start = map.getNode(0);
  const SplineMap::Node* goal = map.getNode(map.getNodeCount() - 1);
  const SplineMap::LockSet locks{kGoalGroup};
  SplineMap::Path path;
  for (auto _ : state) {
    map.findPath(start, goal, path, goalLocked ? &locks : nullptr);
    benchmark::DoNotOptimize(path);
  }
  state.counters["nodes"] = map.getNodeCount();
  state.counters["path_splines"] = static_cast<double>(path.size());
  state.SetLabel("us per search, first node to last");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  VeskBench::bestOfFive(b);
}

BENCHMARK_CAPTURE(FindPath, reachable, false)->Apply(configure);
BENCHMARK_CAPTURE(FindPath, goal_locked, true)->Apply(configure);

}  // namespace
