// Shared settings of the benchmarks: five repetitions, reported as their best
// run (the least disturbed one on a shared machine).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace VeskBench {

inline double best(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

inline void bestOfFive(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->ComputeStatistics("best", best)->ReportAggregatesOnly(true);
}

}  // namespace VeskBench
