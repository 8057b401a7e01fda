// The spline file reader and the map over arbitrary bytes: whatever the
// reader accepts must give a map whose splines end at its own nodes, and the
// searches must stay inside it. Seeds: any ".spl" the spline writer makes, e.g.
//   build/fuzz/tools/spline_writer/spline_writer walk.txt seeds/spline_file/walk.spl
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "world/spline_map.h"
#include "world/spline_map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFile fuzzed(data, size);
  const Vesk::t_FileEntry& entry = fuzzed.entry;

  Vesk::SplineFile file;
  std::string error;
  if (!Vesk::readSplineFile(entry, file, error)) return 0;
  Vesk::splinesOffTheirNodes(file);
  Vesk::SplineMap map;
  // Twice: the second copy's ids and ends are offset by the first.
  for (int copy = 0; copy < 2; ++copy) {
    if (!map.add(file, error)) return 0;
  }
  const int count = map.getNodeCount();
  if (count == 0) return 0;
  const Vesk::SplineMap::Node* first = map.getNode(0);
  const Vesk::SplineMap::Node* last = map.getNode(count - 1);
  Vesk::SplineMap::Path path;
  map.findPath(first, last, path, nullptr);
  for (const Vesk::SplineMap::Spline* spline : path) {
    if (spline->first == nullptr || spline->second == nullptr) __builtin_trap();
    if (spline->first->id < 0 || spline->first->id >= count) __builtin_trap();
  }
  map.getNearestNode(first->position, nullptr, -1.0f);
  return 0;
}
