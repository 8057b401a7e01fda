#include "spline_maps.h"

#include <cstdio>
#include <cstdlib>

#include "services/file_system.h"
#include "world/spline_map_file.h"

namespace SplineMaps {

namespace {

[[noreturn]] void stop(const char* what, const std::string& error) {
  std::fprintf(stderr, "cannot %s the map: %s\n", what, error.c_str());
  std::abort();
}

// A spline's points from (x0, y) to (x1, y) in count equal steps, as the
// readable form writes them.
std::string pointsAlong(int x0, int x1, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int x = x0 + (x1 - x0) * i / (count - 1);
    // Appended piece by piece: GCC 12 misreads " " + string&& as an
    // overlapping copy (-Wrestrict).
    text += ' ';
    text += std::to_string(x);
    text += ' ';
    text += std::to_string(y);
  }
  return text;
}

}  // namespace

void add(Vesk::SplineMap& map, const Vesk::Tools::SplineMapDescription& description) {
  std::string bytes;
  std::string error;
  if (!Vesk::Tools::writeSplineFile(description, bytes, error)) stop("build", error);
  Vesk::t_FileEntry entry;
  entry.data = reinterpret_cast<uint8_t*>(bytes.data());
  entry.size = static_cast<uint32_t>(bytes.size());
  Vesk::SplineFile file;
  if (!Vesk::readSplineFile(entry, file, error) || !map.add(file, error)) stop("build", error);
}

void add(Vesk::SplineMap& map, const std::string& text) {
  Vesk::Tools::SplineMapDescription description;
  std::string error;
  if (!Vesk::Tools::parseSplineDescription(text, description, error)) stop("read", error);
  add(map, description);
}

std::string line(int count, int points) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "node " + std::to_string(100 * i) + " 100\n";
  for (int i = 0; i + 1 < count; ++i) {
    text += "spline " + std::to_string(i) + " " + std::to_string(i + 1) +
            pointsAlong(100 * i, 100 * (i + 1), 100, points) + "\n";
  }
  return text;
}

}  // namespace SplineMaps
