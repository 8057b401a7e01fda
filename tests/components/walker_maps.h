// Spline maps for the node-walker tests and benchmark, built in code through
// the spline writer's readable form (image orientation: y grows downward, so
// a node written at (100, 200) stands at (100, -200) in the world).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "drivers/file_system.h"
#include "engine/spline_map.h"
#include "engine/spline_map_file.h"
#include "spline_writer.h"

namespace WalkerMaps {

// Adds the description's nodes and splines to map; false with error set when
// the description or the file it makes is refused.
inline bool tryAdd(Vesk::SplineMap& map, const Vesk::Tools::SplineMapDescription& description, std::string& error) {
  std::string bytes;
  if (!Vesk::Tools::writeSplineFile(description, bytes, error)) return false;
  Vesk::t_FileEntry entry;
  entry.data = reinterpret_cast<uint8_t*>(bytes.data());
  entry.size = static_cast<uint32_t>(bytes.size());
  Vesk::SplineFile file;
  return Vesk::readSplineFile(entry, file, error) && map.add(file, error);
}

// As tryAdd; a refused map stops the program with the reason.
inline void add(Vesk::SplineMap& map, const Vesk::Tools::SplineMapDescription& description) {
  std::string error;
  if (!tryAdd(map, description, error)) {
    std::fprintf(stderr, "cannot build the map: %s\n", error.c_str());
    std::abort();
  }
}

inline void add(Vesk::SplineMap& map, const std::string& text) {
  Vesk::Tools::SplineMapDescription description;
  std::string error;
  if (!Vesk::Tools::parseSplineDescription(text, description, error)) {
    std::fprintf(stderr, "cannot read the map: %s\n", error.c_str());
    std::abort();
  }
  add(map, description);
}

// A spline's points from (x0, y) to (x1, y) in count equal steps, as the
// readable form writes them.
inline std::string pointsAlong(int x0, int x1, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int x = x0 + (x1 - x0) * i / (count - 1);
    text += " " + std::to_string(x) + " " + std::to_string(y);
  }
  return text;
}

// Nodes 0 to count - 1 on a line at y 100, 100 apart from x 0; each spline
// joins a node to the next through points (one every 100 / (points - 1)).
inline std::string line(int count, int points) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "node " + std::to_string(100 * i) + " 100\n";
  for (int i = 0; i + 1 < count; ++i) {
    text += "spline " + std::to_string(i) + " " + std::to_string(i + 1) +
            pointsAlong(100 * i, 100 * (i + 1), 100, points) + "\n";
  }
  return text;
}

}  // namespace WalkerMaps
