// The reader of spline-map files (".spl"): five little-endian sections one
// after another, each an unsigned 32-bit count followed by its records
// (nodes, point-index list, splines, points, a list that is not used). The
// reader checks every count against the bytes that follow it: a file cut
// short inside a section keeps the sections before it, and the cut section
// and those after it add nothing. Every index is checked against the tables
// it points into, and a file whose splines name nodes or points it lacks is
// refused whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vesk {

struct t_FileEntry;

// The in-memory copy of one file's sections, dropped once the map is built.
struct SplineFile {
  struct NodeRecord {
    uint32_t x = 0;
    uint32_t y = 0;  // image orientation: grows downward
    uint16_t lockGroup = 0;
    // Kept with the node, not used by the engine.
    std::array<uint16_t, 3> extra{};
    uint16_t kept = 0;
  };
  struct SplineRecord {
    // End nodes, counted from the file's first node.
    int16_t firstEnd = 0;
    int16_t secondEnd = 0;
    int16_t pointCount = 0;
    // The spline's first entry in pointIndices.
    uint16_t firstIndex = 0;
  };
  struct PointRecord {
    uint32_t x = 0;
    uint32_t y = 0;
  };

  std::vector<NodeRecord> nodes;
  std::vector<uint16_t> pointIndices;
  std::vector<SplineRecord> splines;
  std::vector<PointRecord> points;
};

// Sizes of the records on disk.
inline constexpr uint32_t kSplineNodeRecordSize = 40;
inline constexpr uint32_t kSplineRecordSize = 12;
inline constexpr uint32_t kSplinePointRecordSize = 8;

// Reads the file's sections into out. A file that ends before a section's
// count, or whose count asks for more bytes than follow it, is cut short
// there: that section and the ones after it are empty, and cut (when given)
// describes where in one line (else it is left empty). False, with a
// one-line description in error, when a spline names a node or point outside
// the tables read; out is then unspecified.
bool readSplineFile(const t_FileEntry& entry, SplineFile& out, std::string& error, std::string* cut = nullptr);

// True when every spline's ends and points lie inside the file's tables;
// otherwise false with a one-line description in error.
bool checkSplineFile(const SplineFile& file, std::string& error);

// One line for each spline of a checked file whose points do not run from its
// first end node to its second: its first point is not at the first node, its
// last not at the second, or it has none. Each names the spline (its index in
// the file), its nodes and the points, in the file's coordinates. Empty when
// every spline runs from node to node.
std::vector<std::string> splinesOffTheirNodes(const SplineFile& file);

}  // namespace Vesk
