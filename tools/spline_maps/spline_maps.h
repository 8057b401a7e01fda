// Spline maps built in code through the spline writer's readable form, for the
// tests and benchmarks that walk, follow or search them (image orientation: y
// grows downward, so a node written at (100, 200) stands at (100, -200) in the
// world). A map that cannot be built stops the program with the reason.
#pragma once

#include <string>

#include "world/spline_map.h"
#include "spline_writer.h"

namespace SplineMaps {

// Adds the description's nodes and splines to map, through the file the
// writer makes and the engine's reader.
void add(Vesk::SplineMap& map, const Vesk::Tools::SplineMapDescription& description);
void add(Vesk::SplineMap& map, const std::string& text);

// Nodes 0 to count - 1 on a line at y 100, 100 apart from x 0; each spline
// joins a node to the next through points (one every 100 / (points - 1)).
std::string line(int count, int points);

}  // namespace SplineMaps
