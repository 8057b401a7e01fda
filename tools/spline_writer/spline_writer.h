// Writer of spline-map files (".spl") from a readable description, for test
// fixtures and the demo bundle. The description, one statement a line ('#'
// starts a comment, blank lines are skipped):
//
//   node X Y [group G]         a node at (X, Y) in image orientation (y down),
//                              numbered from 0 in the order given
//   spline A B [X Y]...        a spline from node A to node B through the
//                              points given; without points it runs straight
//                              from A's position to B's
//
// A spline's points run from its first node's position to its second's: the
// writer puts each end's position before or after the points given, unless
// they already begin or end there.
//
// Coordinates are unsigned integers, groups 0 to 65535. The file holds the
// nodes, a point-index list with each spline's points in order, the splines,
// the point table and an empty last list.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vesk::Tools {

struct SplineMapDescription {
  struct Node {
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t lockGroup = 0;
  };
  struct Spline {
    int first = 0;
    int second = 0;
    // The points between the two ends (the ends' own positions may be
    // given too); empty for a straight spline.
    std::vector<std::pair<uint32_t, uint32_t>> points;
  };

  std::vector<Node> nodes;
  std::vector<Spline> splines;
};

// Parses the readable form into out. False, with "line N: what is wrong" in
// error, for an unknown statement, a malformed number or a spline end that
// names no node given so far.
bool parseSplineDescription(const std::string& text, SplineMapDescription& out, std::string& error);

// The file's bytes. False, with error set, when the map does not fit the
// format (more than 32767 nodes, more than 65535 points, an end outside the
// node list).
bool writeSplineFile(const SplineMapDescription& map, std::string& bytes, std::string& error);

// A grid of columns × rows nodes about spacing apart, each joined to its right
// and lower neighbours. Positions are jittered and about a quarter of the
// inner links are left out, both by a fixed generator seeded with seed, so a
// seed always gives the same map; the first row and the last column keep all
// their links, so the first node always reaches the last.
SplineMapDescription makeGridMap(int columns, int rows, uint32_t spacing, uint32_t seed);

}  // namespace Vesk::Tools
