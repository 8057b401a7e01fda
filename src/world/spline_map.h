// The walkable graph of the running scene: nodes joined by splines, each
// spline a polyline of points, built from the scene folder's spline files.
// It answers the walkers' questions (nearest node, nearest node in a box, the
// shortest chain of splines between two nodes by A*, with the nodes of locked
// groups impassable) and keeps a set of locked groups for the scripts, which
// nothing else reads. Positions are in world orientation (y up): a node stored
// at (100, 200) stands at (100, -200, 0).
//
// Several files may be loaded into one map: a later file's nodes follow the
// ones already there, so its node ids and end indices are offset by the nodes
// loaded before it, and only its own y values are negated. Nodes and splines
// keep their addresses while more files are loaded; they end at clear() or
// with the map. In debug mode (the global "onDebugMode" with data1 not 0) the
// map draws every node's id on the global "onRenderText". Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"

namespace Vesk {

struct SplineFile;

class SplineMap {
 public:
  struct Spline;

  struct Node {
    Vector3 position;
    // The node's index in the map (the order the files and their nodes were
    // read in).
    int id = 0;
    // The splines that end here, in linking order; borrowed from the map.
    std::vector<Spline*> splines;
    uint16_t lockGroup = 0;
    // Kept from the file, not used.
    std::array<uint16_t, 3> extra{};
    uint16_t kept = 0;
  };

  struct Spline {
    // From the first end to the second, in world orientation.
    std::vector<Vector3> points;
    Node* first = nullptr;
    Node* second = nullptr;

    // The second end when from is the first, else the first.
    Node* otherEnd(const Node* from) const { return from == first ? second : first; }
  };

  // Splines from the start node to the goal, borrowed from the map.
  using Path = std::list<Spline*>;
  // Lock groups owned by a caller of the searches: nodes of these groups are
  // impassable. An empty set locks nothing.
  using LockSet = std::set<uint16_t>;

  // Listens to "onDebugMode" when an event manager exists.
  SplineMap();
  SplineMap(const SplineMap&) = delete;
  SplineMap& operator=(const SplineMap&) = delete;
  // Detaches the scripts' handles on the map and its node positions.
  ~SplineMap();

  // Reads a spline file of the bundle through the file-system driver's cache
  // and adds its nodes and splines. A file that cannot be read or is damaged
  // adds nothing and is logged with its name; false then. A file cut short
  // adds the sections before the cut, with a warning naming it. A spline
  // whose points do not run from its first node to its second is added as
  // it is, with a warning naming the file and the spline (the first few
  // splines by name, then how many more).
  bool load(const std::string& path);
  // Adds the nodes and splines of a file already read (see load). A file whose
  // splines name nodes or points outside its tables adds nothing; false then,
  // with the reason in error.
  bool add(const SplineFile& file, std::string& error);
  // Drops every node, spline and locked group; every Node and Spline pointer
  // handed out ends here.
  void clear();

  // The scripts' locked groups: the group is cut to its low 16 bits.
  void lock(int group);
  void unlock(int group);
  // Compares the whole number: a group above 65535 is never locked.
  bool isLocked(unsigned group) const;

  int getNodeCount() const { return static_cast<int>(nodes.size()); }
  // Borrowed from the map (see the file comment); null when index is not in
  // 0 to getNodeCount() - 1.
  Node* getNode(int index);
  const Node* getNode(int index) const;
  // The node's stored position, borrowed as getNode; null for an index
  // outside the map.
  const Vector3* getPosition(int node) const;
  // Stores the group cut to 16 bits; false (and nothing changed) for an index
  // outside the map.
  bool setLockGroup(int node, int group);
  // 0 for an index outside the map.
  uint16_t getLockGroup(int node) const;

  // The node nearest to point (3-D distance; the first of equally near nodes
  // wins), skipping nodes whose group is in locks. radius -1 means no limit;
  // otherwise the node must lie within radius, and a radius of 0 always gives
  // null. Null on an empty map or when every node is locked. Borrowed.
  Node* getNearestNode(const Vector3& point, const LockSet* locks, float radius);
  // As getNearestNode without a radius, among the nodes that rect contains.
  Node* getNearestNodeInRect(const Vector3& point, const Rect& rect, const LockSet* locks);

  // Replaces path with the shortest chain of splines from start to goal (step
  // cost: the straight distance between the two nodes), passing no node whose
  // group is in locks; empty when the goal cannot be reached, when start is
  // goal, or when either is not a node of this map. Equal candidates are
  // taken in the order of their node ids, so a search always gives the same
  // path.
  void findPath(const Node* start, const Node* goal, Path& path, const LockSet* locks) const;

  // "onDebugMode": draws node ids from the next "onRenderText" while data1
  // is not 0.
  void onDebugMode(void* data);
  // "onRenderText": each node's id in red at its position, half size, in the
  // font "conduit_itc".
  void renderNodeIds(void* data);

  // Draws a text at once in the named font; the font manager, a floor above,
  // installs it when it is made. Unset, node ids are not drawn.
  using TextWriter = void (*)(const std::string& font, const std::string& text, const Vector3& position,
                              const Vector3& scale, const Colour& colour);
  static void setTextWriter(TextWriter writer) { textWriter = writer; }

 private:
  bool belongs(const Node* node) const;
  void detachScriptHandles();

  static inline TextWriter textWriter = nullptr;

  TConnection<SplineMap> renderTextConnection;
  TConnection<SplineMap> debugModeConnection;
  // The links of the search: node id i's neighbours (the other ends of its
  // splines, in its list's order) are linkTarget[linkStart[i] ..
  // linkStart[i + 1]); a spline without that end is left out. Rebuilt
  // whenever splines are added or dropped.
  void rebuildLinks();

  std::deque<Node> nodes;
  std::deque<Spline> splines;
  std::set<uint16_t> lockedGroups;
  std::vector<int32_t> linkStart{0};
  std::vector<int32_t> linkTarget;

  // What a search keeps between searches (main thread only). A node's
  // record also holds the copy of its position made at the search's start,
  // so one record (half a cache line, never split over two) is all a step
  // reads of a node. Unseen records have g +inf, locked ones g -inf.
  struct alignas(32) SearchRecord {
    enum Visit : uint8_t { kUnseen, kOpen, kClosed, kLocked };
    Vector3 position;
    float g = 0.0f;
    float h = 0.0f;
    int32_t parent = -1;
    Visit visit = kUnseen;
  };
  struct SearchScratch {
    std::vector<SearchRecord> records;
    // The open set's keys: (f, node id) packed in one word, f in the high
    // half (never negative, so its bits order as it does).
    std::vector<uint64_t> open;
    std::vector<uint16_t> locked;
    // Each link's length (parallel to linkTarget) between its two records'
    // positions; no longer current once the links are rebuilt.
    std::vector<float> linkLength;
    bool lengthsCurrent = false;
  };
  // Measures every link between the records' positions.
  void measureLinks() const;
  mutable SearchScratch search;
};

}  // namespace Vesk
