// Spline maps built from files that the spline writer makes from readable
// descriptions: loading (world orientation, several files, damaged files),
// nearest-node queries, locks, and A* checked against a brute-force search.
#include "world/spline_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/bundle_fixture.h"
#include "services/file_system.h"
#include "world/spline_map_file.h"
#include "spline_writer.h"

namespace {

using testing::HasSubstr;
using Vesk::SplineFile;
using Vesk::SplineMap;
using Vesk::Vector3;
using Vesk::Tools::SplineMapDescription;

std::string bytesOf(const SplineMapDescription& map) {
  std::string bytes;
  std::string error;
  EXPECT_TRUE(Vesk::Tools::writeSplineFile(map, bytes, error)) << error;
  return bytes;
}

std::string bytesOf(const std::string& description) {
  SplineMapDescription map;
  std::string error;
  EXPECT_TRUE(Vesk::Tools::parseSplineDescription(description, map, error)) << error;
  return bytesOf(map);
}

// Reads the bytes as a spline file; the reader's error text, or "" when it
// read them (cut then says where the file was cut short, if it was).
std::string read(std::string bytes, SplineFile& file, std::string* cut = nullptr) {
  Vesk::t_FileEntry entry;
  entry.data = reinterpret_cast<uint8_t*>(bytes.data());
  entry.size = static_cast<uint32_t>(bytes.size());
  std::string error;
  testing::internal::CaptureStdout();
  const bool ok = Vesk::readSplineFile(entry, file, error, cut);
  testing::internal::GetCapturedStdout();
  return ok ? "" : error;
}

void add(SplineMap& map, const std::string& bytes) {
  SplineFile file;
  ASSERT_EQ(read(bytes, file), "");
  std::string error;
  ASSERT_TRUE(map.add(file, error)) << error;
}

void add(SplineMap& map, const SplineMapDescription& description) { add(map, bytesOf(description)); }

std::vector<int> nodeIds(const SplineMap::Node* start, const SplineMap::Path& path) {
  std::vector<int> ids{start->id};
  const SplineMap::Node* at = start;
  for (const SplineMap::Spline* spline : path) {
    at = spline->otherEnd(at);
    ids.push_back(at->id);
  }
  return ids;
}

TEST(SplineMapLoad, NodesAndPointsTurnToWorldOrientation) {
  SplineMap map;
  add(map, bytesOf("node 100 200 group 3\n"
                   "node 300 200\n"
                   "node 300 50\n"
                   "spline 0 1 100 200 200 180 300 200\n"
                   "spline 1 2\n"));
  ASSERT_EQ(map.getNodeCount(), 3);
  const SplineMap::Node* first = map.getNode(0);
  EXPECT_EQ(first->position, Vector3(100, -200, 0));
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(first->lockGroup, 3);
  EXPECT_EQ(map.getNode(2)->id, 2);

  // Splines link to both ends, in file order, and keep their points.
  const SplineMap::Node* middle = map.getNode(1);
  ASSERT_EQ(middle->splines.size(), 2u);
  const SplineMap::Spline* curved = middle->splines[0];
  EXPECT_EQ(first->splines, std::vector<SplineMap::Spline*>{middle->splines[0]});
  EXPECT_EQ(curved->first, first);
  EXPECT_EQ(curved->second, middle);
  EXPECT_EQ(curved->points, (std::vector<Vector3>{{100, -200, 0}, {200, -180, 0}, {300, -200, 0}}));
  EXPECT_EQ(middle->splines[1]->points, (std::vector<Vector3>{{300, -200, 0}, {300, -50, 0}}));
  EXPECT_EQ(middle->splines[1]->otherEnd(middle), map.getNode(2));

  EXPECT_EQ(map.getNode(-1), nullptr);
  EXPECT_EQ(map.getNode(3), nullptr);
}

// The writer puts each spline's end nodes around the points given, unless the
// points already begin or end on them, so a spline always runs from its
// first node to its second.
TEST(SplineMapLoad, EverySplineRunsFromItsFirstNodeToItsSecond) {
  struct Case {
    const char* spline;
    std::vector<Vector3> points;
  };
  const Case cases[] = {
      {"spline 0 1 120 260", {{40, -300, 0}, {120, -260, 0}, {200, -300, 0}}},
      {"spline 1 0 120 260 80 250", {{200, -300, 0}, {120, -260, 0}, {80, -250, 0}, {40, -300, 0}}},
      {"spline 0 1 40 300 120 260 200 300", {{40, -300, 0}, {120, -260, 0}, {200, -300, 0}}},
      {"spline 0 1 40 300 120 260", {{40, -300, 0}, {120, -260, 0}, {200, -300, 0}}},
      {"spline 0 1 120 260 200 300", {{40, -300, 0}, {120, -260, 0}, {200, -300, 0}}},
      {"spline 0 1", {{40, -300, 0}, {200, -300, 0}}},
      {"spline 0 0 120 260", {{40, -300, 0}, {120, -260, 0}, {40, -300, 0}}},
  };
  for (const Case& c : cases) {
    SplineMap map;
    add(map, bytesOf(std::string("node 40 300\nnode 200 300\n") + c.spline + "\n"));
    ASSERT_EQ(map.getNode(0)->splines.size(), 1u + (c.points.front() == c.points.back())) << c.spline;
    EXPECT_EQ(map.getNode(0)->splines[0]->points, c.points) << c.spline;
  }
}

TEST(SplineMapLoad, LaterFilesFollowTheFirstAndKeepItsNodesInPlace) {
  SplineMap map;
  add(map, bytesOf("node 10 20\nnode 30 20\nspline 0 1\n"));
  const SplineMap::Node* kept = map.getNode(1);
  add(map, bytesOf("node 50 60\nnode 70 80\nnode 90 100\nspline 0 2 50 60 90 100\nspline 1 2\n"));

  ASSERT_EQ(map.getNodeCount(), 5);
  EXPECT_EQ(map.getNode(1), kept);  // addresses survive the second load
  // The first file's y is negated once, the second's once.
  EXPECT_EQ(map.getNode(0)->position, Vector3(10, -20, 0));
  EXPECT_EQ(map.getNode(2)->position, Vector3(50, -60, 0));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(map.getNode(i)->id, i);
  // The second file's end indices count from its own first node.
  const SplineMap::Spline* joined = map.getNode(2)->splines.at(0);
  EXPECT_EQ(joined->first, map.getNode(2));
  EXPECT_EQ(joined->second, map.getNode(4));
  EXPECT_EQ(joined->points.back(), Vector3(90, -100, 0));
  EXPECT_EQ(map.getNode(0)->splines.size(), 1u);
  EXPECT_EQ(map.getNode(4)->splines.size(), 2u);

  SplineMap::Path path;
  map.findPath(map.getNode(2), map.getNode(3), path, nullptr);
  EXPECT_EQ(nodeIds(map.getNode(2), path), (std::vector<int>{2, 4, 3}));

  map.clear();
  EXPECT_EQ(map.getNodeCount(), 0);
  EXPECT_EQ(map.getNearestNode(Vector3(), nullptr, -1), nullptr);
}

class SplineMapFiles : public BundleTest {};

TEST_F(SplineMapFiles, LoadsThroughTheFileSystem) {
  bundleFile("scenes/yard/paths.spl", bytesOf("node 1 2\nnode 3 4\nspline 0 1\n"));
  SplineMap map;
  EXPECT_TRUE(map.load("scenes/yard/paths.spl"));
  EXPECT_EQ(map.getNodeCount(), 2);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(map.load("scenes/yard/none.spl"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: SplineMap: cannot read \"scenes/yard/none.spl\"\n");

  std::string damaged = bytesOf("node 1 2\n");
  damaged[0] = 9;  // nine nodes announced, one present: cut inside the first section
  bundleFile("scenes/yard/bad.spl", damaged);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(map.load("scenes/yard/bad.spl"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: SplineMap: \"scenes/yard/bad.spl\" is cut short (the node section counts 9 records (378 bytes) "
            "but 58 bytes follow): the sections before it are kept\n");
  EXPECT_EQ(map.getNodeCount(), 2);
}

// A short last list (not used) loses nothing: the nodes and splines before
// it are added, and the cut is a warning naming the file.
TEST_F(SplineMapFiles, AFileCutInItsLastListKeepsItsNodes) {
  std::string bytes = bytesOf("node 1 2\nnode 3 4\nnode 5 6\nspline 0 1\nspline 1 2\n");
  ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));  // an empty last list
  bytes[bytes.size() - 4] = 5;                                     // five entries announced,
  bytes += std::string(3, '\0');                                   // one and a half present
  bundleFile("scenes/yard/short.spl", bytes);
  SplineMap map;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(map.load("scenes/yard/short.spl"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: SplineMap: \"scenes/yard/short.spl\" is cut short (the last section counts 5 records (10 "
            "bytes) but 3 bytes follow): the sections before it are kept\n");
  ASSERT_EQ(map.getNodeCount(), 3);
  EXPECT_EQ(map.getNode(2)->position, Vector3(5, -6, 0));
  SplineMap::Path path;
  map.findPath(map.getNode(0), map.getNode(2), path, nullptr);
  EXPECT_EQ(nodeIds(map.getNode(0), path), (std::vector<int>{0, 1, 2}));
}

// Byte offsets of the section counts of a file the writer made.
struct Layout {
  std::size_t nodes = 0, pointIndices = 0, splines = 0, points = 0, last = 0;
};

uint32_t countAt(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

Layout layoutOf(const std::string& bytes) {
  Layout layout;
  layout.pointIndices = 4 + countAt(bytes, 0) * 42;
  layout.splines = layout.pointIndices + 4 + countAt(bytes, layout.pointIndices) * 2;
  layout.points = layout.splines + 4 + countAt(bytes, layout.splines) * 14;
  layout.last = layout.points + 4 + countAt(bytes, layout.points) * 8;
  return layout;
}

void put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void put16(std::string& bytes, std::size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

// A file of another writer, or one our writer made before it wrote the end
// nodes, may hold splines whose points miss their nodes: each is added as it
// is, with a warning naming the file and the spline, the first five by name
// and the rest counted.
TEST_F(SplineMapFiles, SplinesThatMissTheirNodesAreReadAsTheyAreWithAWarning) {
  const std::string good = bytesOf("node 40 300\nnode 200 300\nnode 200 100\nspline 0 1 120 260\nspline 1 2\n");
  const Layout at = layoutOf(good);
  const auto pointAt = [&](std::size_t k) { return at.points + 4 + 8 * k; };  // points 0 to 4, in spline order
  // Each case its own file: the file system caches what it read.
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* warnings;
  };
  const Case cases[] = {
      {"as written", [](std::string&) {}, ""},
      {"first point off", [&](std::string& b) { put32(b, pointAt(0), 41); },
       "Warning: SplineMap: \"FILE\": spline 0, from node 0 to node 1, begins at (41, 300), not at "
       "node 0 (40, 300); walkers take its points as they are\n"},
      {"last point off", [&](std::string& b) { put32(b, pointAt(4) + 4, 90); },
       "Warning: SplineMap: \"FILE\": spline 1, from node 1 to node 2, ends at (200, 90), not at "
       "node 2 (200, 100); walkers take its points as they are\n"},
      {"inner points only", [&](std::string& b) {
         put16(b, at.splines + 4 + 4, 1);  // one point, from list entry 1: the bend
         put16(b, at.splines + 4 + 6, 1);
       },
       "Warning: SplineMap: \"FILE\": spline 0, from node 0 to node 1, begins at (120, 260), not at "
       "node 0 (40, 300) and ends at (120, 260), not at node 1 (200, 300); walkers take its points as they are\n"},
      {"no points", [&](std::string& b) { put16(b, at.splines + 4 + 12 + 4, 0); },
       "Warning: SplineMap: \"FILE\": spline 1, from node 1 to node 2, has no points; walkers take "
       "its points as they are\n"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.change(bytes);
    SplineFile file;
    ASSERT_EQ(read(bytes, file), "") << c.name;
    const std::string path = std::string("scenes/yard/") + c.name + ".spl";
    bundleFile(path, bytes);
    SplineMap map;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(map.load(path)) << c.name;
    std::string expected = c.warnings;
    if (!expected.empty()) expected.replace(expected.find("FILE"), 4, path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << c.name;
    // The points stay as the file has them.
    for (std::size_t i = 0; i < file.splines.size(); ++i) {
      const SplineFile::SplineRecord& record = file.splines[i];
      const SplineMap::Spline& spline = *map.getNode(record.firstEnd)->splines[i];
      ASSERT_EQ(spline.points.size(), static_cast<std::size_t>(record.pointCount)) << c.name;
      for (int j = 0; j < record.pointCount; ++j) {
        const SplineFile::PointRecord& point = file.points[file.pointIndices[record.firstIndex + std::size_t(j)]];
        EXPECT_EQ(spline.points[std::size_t(j)], Vector3(float(point.x), -float(point.y), 0)) << c.name;
      }
    }
  }

  // Seven splines that each miss their first node: five named, two counted.
  std::string many = "node 0 0\n";
  for (int i = 1; i <= 7; ++i) many += "node " + std::to_string(10 * i) + " 0\n";
  for (int i = 1; i <= 7; ++i) many += "spline 0 " + std::to_string(i) + "\n";
  std::string bytes = bytesOf(many);
  const Layout manyAt = layoutOf(bytes);
  for (std::size_t k = 0; k < 7; ++k) put32(bytes, manyAt.points + 4 + 8 * (2 * k), 1);
  bundleFile("scenes/yard/many.spl", bytes);
  SplineMap map;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(map.load("scenes/yard/many.spl"));
  const std::string logged = testing::internal::GetCapturedStdout();
  for (int i = 0; i < 5; ++i) {
    EXPECT_THAT(logged, HasSubstr("\"scenes/yard/many.spl\": spline " + std::to_string(i) + ", from node 0 to node " +
                                  std::to_string(i + 1) + ", begins at (1, 0), not at node 0 (0, 0)"));
  }
  EXPECT_THAT(logged, testing::Not(HasSubstr("spline 5,")));
  EXPECT_THAT(logged, testing::EndsWith("Warning: SplineMap: \"scenes/yard/many.spl\": 2 more splines do not run "
                                        "from their first node to their second\n"));
  EXPECT_EQ(map.getNodeCount(), 8);
}

// A count that asks for more bytes than follow cuts the file short there:
// the sections before it are kept, that one and the later ones are empty. A
// cut that leaves splines naming points the file no longer has refuses it.
TEST(SplineMapFile, ACountPastTheBytesCutsTheFileShortThere) {
  const std::string good = bytesOf("node 0 0\nnode 10 0\nspline 0 1 0 0 5 0 10 0\n");
  const Layout at = layoutOf(good);
  ASSERT_EQ(at.last + 4, good.size());
  struct Case {
    const char* name;
    std::size_t countAt;
    uint32_t count;
    const char* cut;
    std::size_t nodes, indices, splines, points;
    const char* error;  // "": read
  };
  const Case cases[] = {
      {"node count", at.nodes, 0x10000000, "the node section counts 268435456", 0, 0, 0, 0, ""},
      {"huge count", at.nodes, 0xFFFFFFFF, "the node section counts 4294967295", 0, 0, 0, 0, ""},
      {"index count", at.pointIndices, 40, "the point-index section counts 40", 2, 0, 0, 0, ""},
      {"spline count", at.splines, 5, "the spline section counts 5", 2, 3, 0, 0, ""},
      {"point count", at.points, 4, "the point section counts 4", 2, 3, 1, 0,
       "spline 0 names point 0, but the file has 0 points"},
      {"last count", at.last, 1, "the last section counts 1 records (2 bytes) but 0 bytes follow", 2, 3, 1, 3, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    put32(bytes, c.countAt, c.count);
    SplineFile file;
    std::string cut;
    EXPECT_EQ(read(bytes, file, &cut), c.error) << c.name;
    EXPECT_THAT(cut, HasSubstr(c.cut)) << c.name;
    if (*c.error != '\0') continue;
    EXPECT_EQ(file.nodes.size(), c.nodes) << c.name;
    EXPECT_EQ(file.pointIndices.size(), c.indices) << c.name;
    EXPECT_EQ(file.splines.size(), c.splines) << c.name;
    EXPECT_EQ(file.points.size(), c.points) << c.name;
  }
  SplineFile file;
  std::string cut = "stale";
  EXPECT_EQ(read(good, file, &cut), "");
  EXPECT_EQ(cut, "");
}

TEST(SplineMapFile, FilesWhoseSplinesLeaveTheTablesAreRefusedWhole) {
  const std::string good = bytesOf("node 0 0\nnode 10 0\nspline 0 1 0 0 5 0 10 0\n");
  const Layout at = layoutOf(good);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* error;
  };
  const Case cases[] = {
      {"end past nodes", [&](std::string& b) { put16(b, at.splines + 6, 2); }, "spline 0 joins nodes 0 and 2, but the file has 2 nodes"},
      {"negative end", [&](std::string& b) { put16(b, at.splines + 4, 0xFFFF); }, "spline 0 joins nodes -1 and 1"},
      {"negative points", [&](std::string& b) { put16(b, at.splines + 8, 0x8000); },
       "spline 0 takes -32768 point indices"},
      {"points past list", [&](std::string& b) { put16(b, at.splines + 10, 1); },
       "spline 0 takes 3 point indices from 1, but the list holds 3"},
      {"point past table", [&](std::string& b) { put16(b, at.pointIndices + 4 + 2, 3); },
       "spline 0 names point 3, but the file has 3 points"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    SplineFile file;
    EXPECT_THAT(read(bytes, file), HasSubstr(c.error)) << c.name;
  }
}

TEST(SplineMapFile, TablesMadeInMemoryAreCheckedToo) {
  SplineFile file;
  file.nodes.resize(2);
  file.splines.push_back({0, 1, 1, 0});  // one point index, but the list is empty
  SplineMap map;
  std::string error;
  EXPECT_FALSE(map.add(file, error));
  EXPECT_EQ(error, "spline 0 takes 1 point indices from 0, but the list holds 0");
  EXPECT_EQ(map.getNodeCount(), 0);
}

TEST(SplineMapFile, FileCutAtASectionReadsTheRestAsEmpty) {
  const std::string good = bytesOf("node 0 0\nnode 10 0\nspline 0 1\n");
  SplineFile file;
  ASSERT_EQ(read(good.substr(0, layoutOf(good).pointIndices), file), "");
  EXPECT_EQ(file.nodes.size(), 2u);
  EXPECT_TRUE(file.splines.empty());
  EXPECT_TRUE(file.points.empty());

  EXPECT_EQ(read("", file), "");
  EXPECT_TRUE(file.nodes.empty());
  // Cut inside the node records: the count no longer fits, nothing is kept.
  std::string cut;
  EXPECT_EQ(read(good.substr(0, 30), file, &cut), "");
  EXPECT_THAT(cut, HasSubstr("the node section counts 2"));
  EXPECT_TRUE(file.nodes.empty());
}

// Random damage to a valid file: the reader either refuses it or hands over
// tables whose every index holds, so building and searching the map stays
// inside them (the sanitizer run checks the reads).
TEST(SplineMapFile, RandomDamageStaysInsideTheTables) {
  const std::string good = bytesOf(Vesk::Tools::makeGridMap(4, 3, 10, 5));
  std::mt19937 random(77);
  int accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = good;
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
      bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    }
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    SplineFile file;
    if (!read(bytes, file).empty()) continue;
    ++accepted;
    SplineMap map;
    std::string error;
    EXPECT_TRUE(map.add(file, error)) << error;
    SplineMap::Path path;
    if (map.getNodeCount() > 0) {
      map.findPath(map.getNode(0), map.getNode(map.getNodeCount() - 1), path, nullptr);
      map.getNearestNode(Vector3(5, -5, 0), nullptr, -1);
    }
  }
  EXPECT_GT(accepted, 100);
}

class Nearest : public testing::Test {
 protected:
  Nearest() {
    add(map, bytesOf("node 0 0 group 1\n"     // 0: distance 10.5 from the probe
                     "node 21 0\n"            // 1: 10.5 on the other side
                     "node 10 10\n"           // 2: exactly 10
                     "node 100 100 group 2\n"));  // 3
  }
  SplineMap map;
};

TEST_F(Nearest, RadiusLocksAndTies) {
  const Vector3 probe(10.5f, 0, 0);          // node 2 lies at (10, -10): 10.01 away
  const Vector3 onNodeLine(10.5f, -10.0f, 0);  // node 2 is 0.5 away
  const SplineMap::LockSet group1{1};
  const SplineMap::LockSet group12{1, 2};
  const SplineMap::LockSet none;
  struct Case {
    Vector3 point;
    const SplineMap::LockSet* locks;
    float radius;
    int expected;  // node id, -1 for null
  };
  const Case cases[] = {
      {probe, nullptr, -1, 2},
      {Vector3(10.5f, 1, 0), nullptr, -1, 0},  // 0 and 1 equally near: the earlier wins
      {Vector3(10.5f, 1, 0), &group1, -1, 1},
      {Vector3(10.5f, 1, 0), &none, -1, 0},     // an empty set locks nothing
      {Vector3(0, 0, 10.5f), nullptr, 10, -1},  // 10.5 away: beyond the radius
      {Vector3(0, 0, 10), nullptr, 10, 0},      // exactly at the radius
      {Vector3(0, 0, 0), nullptr, 0, -1},       // radius 0 never finds anything
      {Vector3(0, 0, 0), nullptr, -5, -1},
      {onNodeLine, nullptr, 1, 2},
      {Vector3(100, -100, 0), &group12, -1, 2},
      {Vector3(std::nanf(""), 0, 0), nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    const SplineMap::Node* found = map.getNearestNode(c.point, c.locks, c.radius);
    EXPECT_EQ(found != nullptr ? found->id : -1, c.expected)
        << c.point.x << "," << c.point.y << "," << c.point.z << " radius " << c.radius;
  }

  SplineMap empty;
  EXPECT_EQ(empty.getNearestNode(probe, nullptr, -1), nullptr);
  const SplineMap::LockSet every{0, 1, 2};
  EXPECT_EQ(map.getNearestNode(probe, &every, -1), nullptr);
}

TEST_F(Nearest, InsideARectangle) {
  const Vesk::Rect lowerRight(Vector3(5, 5, 0), Vector3(200, -200, 0));
  const SplineMap::LockSet group2{2};
  auto id = [](const SplineMap::Node* node) { return node != nullptr ? node->id : -1; };
  // Node 0 stands outside the box, though nearest to the point.
  EXPECT_EQ(id(map.getNearestNodeInRect(Vector3(0, 0, 0), lowerRight, nullptr)), 2);
  EXPECT_EQ(id(map.getNearestNodeInRect(Vector3(100, -90, 0), lowerRight, nullptr)), 3);
  EXPECT_EQ(id(map.getNearestNodeInRect(Vector3(100, -90, 0), lowerRight, &group2)), 1);
  EXPECT_EQ(id(map.getNearestNodeInRect(Vector3(), Vesk::Rect(Vector3(300, 0, 0), Vector3(400, -10, 0)), nullptr)),
            -1);
}

TEST(SplineMapLocks, GroupsAreCutTo16Bits) {
  SplineMap map;
  add(map, bytesOf("node 0 0\nnode 5 5\n"));
  map.lock(-1);
  map.lock(70000);
  EXPECT_TRUE(map.isLocked(65535));
  EXPECT_TRUE(map.isLocked(4464));
  EXPECT_FALSE(map.isLocked(70000));
  EXPECT_FALSE(map.isLocked(0xFFFFFFFFu));
  map.unlock(4464 + 65536);
  EXPECT_FALSE(map.isLocked(4464));

  EXPECT_TRUE(map.setLockGroup(1, 65537));
  EXPECT_EQ(map.getLockGroup(1), 1);
  EXPECT_EQ(map.getPosition(1)->x, 5.0f);
  // Indices outside the map change and give nothing.
  EXPECT_FALSE(map.setLockGroup(2, 4));
  EXPECT_FALSE(map.setLockGroup(-1, 4));
  EXPECT_EQ(map.getLockGroup(-1), 0);
  EXPECT_EQ(map.getPosition(2), nullptr);

  map.clear();
  EXPECT_FALSE(map.isLocked(65535));
}

TEST(SplineMapPath, EqualCostCandidatesAreAllSearched) {
  // From S (node 0) the dead end A and the way on B are equally far and
  // equally far from G, so they have the same f; A is linked first. A search
  // that kept one record per f would drop B and find no path.
  for (const char* description : {
           "node 0 10\nnode 0 0\nnode 0 20\nnode 10 10\nspline 0 1\nspline 0 2\nspline 2 3\n",
           "node 0 10\nnode 0 20\nnode 0 0\nnode 10 10\nspline 0 2\nspline 0 1\nspline 1 3\n",
       }) {
    SplineMap map;
    add(map, bytesOf(description));
    SplineMap::Path path;
    map.findPath(map.getNode(0), map.getNode(3), path, nullptr);
    EXPECT_EQ(path.size(), 2u) << description;
  }
}

TEST(SplineMapPath, TiesGoToTheLowerNodeId) {
  // Two equal routes around a square; the one through the lower id wins,
  // whichever spline was linked first.
  for (const char* splines : {"spline 0 1\nspline 0 2\nspline 1 3\nspline 2 3\n",
                              "spline 2 3\nspline 0 2\nspline 1 3\nspline 0 1\n"}) {
    SplineMap map;
    add(map, bytesOf(std::string("node 0 10\nnode 10 0\nnode 10 20\nnode 20 10\n") + splines));
    SplineMap::Path path;
    map.findPath(map.getNode(0), map.getNode(3), path, nullptr);
    EXPECT_EQ(nodeIds(map.getNode(0), path), (std::vector<int>{0, 1, 3})) << splines;
  }
}

TEST(SplineMapPath, EmptyPaths) {
  SplineMap map;
  add(map, bytesOf("node 0 0\nnode 10 0 group 4\nnode 20 0\nnode 50 50\n"
                   "spline 0 1\nspline 1 2\nspline 3 3\n"));
  SplineMap other;
  add(other, bytesOf("node 0 0\n"));
  const SplineMap::LockSet group4{4};
  const SplineMap::LockSet none;
  SplineMap::Path path;
  auto search = [&](const SplineMap::Node* from, const SplineMap::Node* to, const SplineMap::LockSet* locks) {
    path.assign(3, nullptr);  // a search replaces what the output held
    map.findPath(from, to, path, locks);
    return path.size();
  };
  EXPECT_EQ(search(map.getNode(0), map.getNode(2), nullptr), 2u);
  EXPECT_EQ(search(map.getNode(0), map.getNode(2), &none), 2u);
  EXPECT_EQ(search(map.getNode(0), map.getNode(2), &group4), 0u);  // only way leads through group 4
  EXPECT_EQ(search(map.getNode(0), map.getNode(1), &group4), 0u);  // the goal itself is locked
  EXPECT_EQ(search(map.getNode(1), map.getNode(0), &group4), 1u);  // a locked start may leave
  EXPECT_EQ(search(map.getNode(0), map.getNode(3), nullptr), 0u);  // unreachable (3 only loops to itself)
  EXPECT_EQ(search(map.getNode(3), map.getNode(0), nullptr), 0u);
  EXPECT_EQ(search(map.getNode(2), map.getNode(2), nullptr), 0u);
  EXPECT_EQ(search(nullptr, map.getNode(2), nullptr), 0u);
  EXPECT_EQ(search(map.getNode(0), nullptr, nullptr), 0u);
  EXPECT_EQ(search(other.getNode(0), map.getNode(2), nullptr), 0u);  // a node of another map
}

// Searches keep their working state between calls: what one search saw of
// the map must not leak into the next after the map grows, is cleared, or a
// node moves or changes group.
TEST(SplineMapPath, EachSearchSeesTheMapAsItIsNow) {
  SplineMap map;
  add(map, bytesOf("node 0 0\nnode 10 0\nnode 20 0\nspline 0 1\nspline 1 2\n"));
  SplineMap::Path path;
  map.findPath(map.getNode(0), map.getNode(2), path, nullptr);
  EXPECT_EQ(path.size(), 2u);

  // A later file joined by nothing: its nodes are out of reach.
  add(map, bytesOf("node 0 10\nnode 20 10\nspline 0 1\n"));
  map.findPath(map.getNode(0), map.getNode(4), path, nullptr);
  EXPECT_TRUE(path.empty());
  // Two equal ways from node 5 to node 8, through 6 (taken: the lower id) or
  // 7, until node 6 moves away.
  add(map, bytesOf("node 0 10\nnode 10 15\nnode 10 5\nnode 20 10\n"
                   "spline 0 1\nspline 1 3\nspline 0 2\nspline 2 3\n"));
  ASSERT_EQ(map.getNodeCount(), 9);
  map.findPath(map.getNode(5), map.getNode(8), path, nullptr);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path.front()->otherEnd(map.getNode(5)), map.getNode(6));
  map.getNode(6)->position.y = 500.0f;
  map.findPath(map.getNode(5), map.getNode(8), path, nullptr);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path.front()->otherEnd(map.getNode(5)), map.getNode(7));

  const SplineMap::LockSet lockedGroup{9};
  ASSERT_TRUE(map.setLockGroup(7, 9));
  map.findPath(map.getNode(5), map.getNode(8), path, &lockedGroup);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path.front()->otherEnd(map.getNode(5)), map.getNode(6));

  map.clear();
  add(map, bytesOf("node 0 0\nnode 5 0\nspline 0 1\n"));
  map.findPath(map.getNode(0), map.getNode(1), path, nullptr);
  EXPECT_EQ(path.size(), 1u);
}

TEST(SplineMapPath, SharedPositionsAndParallelSplines) {
  // Nodes 1 and 2 stand on one point (a zero-length step), and 2 and 3 are
  // joined twice: the path takes the first of the two.
  SplineMap map;
  add(map, bytesOf("node 0 0\nnode 10 0\nnode 10 0\nnode 30 0\n"
                   "spline 0 1\nspline 1 2\nspline 2 3 10 0 20 5 30 0\nspline 2 3\n"));
  SplineMap::Path path;
  map.findPath(map.getNode(0), map.getNode(3), path, nullptr);
  ASSERT_EQ(nodeIds(map.getNode(0), path), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(path.back(), map.getNode(2)->splines[1]);
  EXPECT_EQ(path.back()->points.size(), 3u);
}

// The cheapest route from start to goal over every simple path; infinity
// when there is none.
double bruteForceCost(const SplineMap& map, int start, int goal, const SplineMap::LockSet& locks) {
  double best = std::numeric_limits<double>::infinity();
  std::vector<bool> visited(static_cast<std::size_t>(map.getNodeCount()), false);
  std::function<void(const SplineMap::Node*, double)> walk = [&](const SplineMap::Node* at, double cost) {
    if (at->id == goal) {
      best = std::min(best, cost);
      return;
    }
    visited[static_cast<std::size_t>(at->id)] = true;
    for (const SplineMap::Spline* spline : at->splines) {
      const SplineMap::Node* next = spline->otherEnd(at);
      if (visited[static_cast<std::size_t>(next->id)] || locks.count(next->lockGroup) != 0) continue;
      walk(next, cost + at->position.getDistanceBetween(next->position));
    }
    visited[static_cast<std::size_t>(at->id)] = false;
  };
  walk(map.getNode(start), 0.0);
  return best;
}

// Checks that the path runs from start to goal through unlocked nodes and
// returns its cost.
double checkedCost(const SplineMap& map, int start, int goal, const SplineMap::Path& path,
                   const SplineMap::LockSet& locks) {
  const SplineMap::Node* at = map.getNode(start);
  double cost = 0.0;
  for (const SplineMap::Spline* spline : path) {
    EXPECT_TRUE(spline->first == at || spline->second == at);
    const SplineMap::Node* next = spline->otherEnd(at);
    EXPECT_EQ(locks.count(next->lockGroup), 0u);
    cost += at->position.getDistanceBetween(next->position);
    at = next;
  }
  EXPECT_EQ(at->id, goal);
  return cost;
}

TEST(SplineMapPath, MatchesBruteForceOnRandomSmallGraphs) {
  std::mt19937 random(20240611);
  int reachable = 0;
  int unreachable = 0;
  for (int round = 0; round < 300; ++round) {
    SplineMapDescription description;
    const int nodes = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < nodes; ++i) {
      description.nodes.push_back({static_cast<uint32_t>(random() % 100), static_cast<uint32_t>(random() % 100),
                                   static_cast<uint16_t>(random() % 4)});
    }
    const int splines = static_cast<int>(random() % (2 * nodes + 1));
    for (int i = 0; i < splines; ++i) {
      description.splines.push_back({static_cast<int>(random() % nodes), static_cast<int>(random() % nodes), {}});
    }
    SplineMap map;
    add(map, description);
    SplineMap::LockSet locks;
    if (random() % 2 == 0) locks.insert(static_cast<uint16_t>(random() % 4));

    for (int start = 0; start < nodes; ++start) {
      for (int goal = 0; goal < nodes; ++goal) {
        if (start == goal) continue;
        SplineMap::Path path;
        map.findPath(map.getNode(start), map.getNode(goal), path, &locks);
        const double expected = bruteForceCost(map, start, goal, locks);
        const std::string where = "round " + std::to_string(round) + ": " + std::to_string(start) + " to " +
                                  std::to_string(goal);
        if (std::isinf(expected)) {
          EXPECT_TRUE(path.empty()) << where;
          ++unreachable;
        } else {
          ASSERT_FALSE(path.empty()) << where;
          EXPECT_NEAR(checkedCost(map, start, goal, path, locks), expected, 1e-3 * (1 + expected)) << where;
          ++reachable;
        }
      }
    }
  }
  // The generator must exercise both outcomes.
  EXPECT_GT(reachable, 500);
  EXPECT_GT(unreachable, 500);
}

// Dijkstra over the map, as a second opinion on grids too big for brute force.
double dijkstraCost(const SplineMap& map, int start, int goal) {
  std::vector<double> cost(static_cast<std::size_t>(map.getNodeCount()), std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[static_cast<std::size_t>(start)] = 0;
  open.emplace(0.0, start);
  while (!open.empty()) {
    const auto [reached, at] = open.top();
    open.pop();
    if (at == goal) break;
    if (reached > cost[static_cast<std::size_t>(at)]) continue;
    const SplineMap::Node* node = map.getNode(at);
    for (const SplineMap::Spline* spline : node->splines) {
      const SplineMap::Node* next = spline->otherEnd(node);
      const double through = reached + node->position.getDistanceBetween(next->position);
      if (through < cost[static_cast<std::size_t>(next->id)]) {
        cost[static_cast<std::size_t>(next->id)] = through;
        open.emplace(through, next->id);
      }
    }
  }
  return cost[static_cast<std::size_t>(goal)];
}

TEST(SplineMapPath, GeneratedGridsMatchDijkstra) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SplineMap map;
    add(map, Vesk::Tools::makeGridMap(30, 30, 20, seed));
    const SplineMap::LockSet none;
    for (const auto& [start, goal] : {std::pair{0, 899}, std::pair{899, 0}, std::pair{15, 870}, std::pair{450, 29}}) {
      SplineMap::Path path;
      map.findPath(map.getNode(start), map.getNode(goal), path, nullptr);
      const double expected = dijkstraCost(map, start, goal);
      if (std::isinf(expected)) {
        EXPECT_TRUE(path.empty());
        continue;
      }
      EXPECT_NEAR(checkedCost(map, start, goal, path, none), expected, 1e-2)
          << "seed " << seed << ": " << start << " to " << goal;
    }
  }
}

// A plain A* with the same order rule, as a reference for the exact path:
// the open set is a std::set of (f, id) with f = g + h in float (a NaN f
// ordered as +inf), a record that improves replaces its entry, and a closed
// node whose cost improves is opened again.
SplineMap::Path referencePath(const SplineMap& map, int start, int goal, const SplineMap::LockSet* locks) {
  enum class Visit { kUnseen, kOpen, kClosed };
  struct Record {
    float g = 0.0f;
    float h = 0.0f;
    int parent = -1;
    Visit visit = Visit::kUnseen;
  };
  auto fOf = [](const Record& record) {
    const float f = record.g + record.h;
    return std::isnan(f) ? std::numeric_limits<float>::infinity() : f;
  };
  std::vector<Record> records(static_cast<std::size_t>(map.getNodeCount()));
  std::set<std::pair<float, int>> open;
  const Vector3 goalPosition = map.getNode(goal)->position;
  auto put = [&](int id, int parent, float g, float h) {
    Record& record = records[static_cast<std::size_t>(id)];
    if (record.visit == Visit::kOpen) open.erase({fOf(record), id});
    record = {g, h, parent, Visit::kOpen};
    open.insert({fOf(record), id});
  };
  put(start, -1, 0.0f, map.getNode(start)->position.getDistanceBetween(goalPosition));
  bool reached = false;
  while (!open.empty()) {
    const int id = open.begin()->second;
    open.erase(open.begin());
    Record& current = records[static_cast<std::size_t>(id)];
    current.visit = Visit::kClosed;
    if (id == goal) {
      reached = true;
      break;
    }
    const SplineMap::Node* node = map.getNode(id);
    for (const SplineMap::Spline* spline : node->splines) {
      const SplineMap::Node* next = spline->otherEnd(node);
      if (locks != nullptr && locks->count(next->lockGroup) != 0) continue;
      const Record& record = records[static_cast<std::size_t>(next->id)];
      const float g = current.g + node->position.getDistanceBetween(next->position);
      if (record.visit == Visit::kOpen) {
        if (g < record.g) put(next->id, id, g, record.h);
      } else if (record.visit == Visit::kUnseen || g < record.g) {
        put(next->id, id, g, next->position.getDistanceBetween(goalPosition));
      }
    }
  }
  SplineMap::Path path;
  if (!reached) return path;
  for (int at = goal; at != start; at = records[static_cast<std::size_t>(at)].parent) {
    const SplineMap::Node* node = map.getNode(at);
    const SplineMap::Node* parent = map.getNode(records[static_cast<std::size_t>(at)].parent);
    const auto joins = [&](const SplineMap::Spline* spline) { return spline->otherEnd(node) == parent; };
    const auto spline = std::find_if(node->splines.begin(), node->splines.end(), joins);
    if (parent == nullptr || spline == node->splines.end() || path.size() > records.size()) return {};
    path.push_front(*spline);
  }
  return path;
}

// The search must take records in exactly the reference's order: the same
// splines, ties included. Grids with spacing 2 have no jitter, so many
// candidates tie exactly; locks, the same nodes joined anew, moved nodes (one
// onto another, one to NaN) and repeated searches on one map check the state
// kept between searches.
TEST(SplineMapPath, GeneratedMapsGiveTheReferencePathExactly) {
  struct Case {
    int columns;
    int rows;
    uint32_t spacing;
    uint32_t seed;
  };
  const uint16_t kLocked = 3;
  int compared = 0;
  int found = 0;
  for (const Case& c : {Case{30, 30, 20, 1}, Case{30, 30, 20, 2}, Case{25, 40, 2, 3}, Case{40, 25, 2, 4},
                        Case{60, 50, 20, 5}}) {
    SplineMapDescription description = Vesk::Tools::makeGridMap(c.columns, c.rows, c.spacing, c.seed);
    std::mt19937 random(c.seed);
    for (SplineMapDescription::Node& node : description.nodes) {
      if (random() % 9 == 0) node.lockGroup = kLocked;
    }
    SplineMap map;
    add(map, description);
    const int last = map.getNodeCount() - 1;
    const SplineMap::LockSet locks{kLocked};
    const SplineMap::LockSet other{kLocked + 1};
    auto compareSearches = [&](const std::string& stage) {
      const std::pair<int, int> ends[] = {{0, last}, {last, 0}, {c.columns - 1, last - c.columns + 1},
                                          {last / 2, 3}, {static_cast<int>(random() % (last + 1)), last - 7}};
      for (const auto& [start, goal] : ends) {
        for (const SplineMap::LockSet* lockSet : {static_cast<const SplineMap::LockSet*>(nullptr), &locks, &other}) {
          SplineMap::Path path;
          map.findPath(map.getNode(start), map.getNode(goal), path, lockSet);
          const SplineMap::Path expected = start == goal ? SplineMap::Path{} : referencePath(map, start, goal, lockSet);
          EXPECT_EQ(path, expected) << "seed " << c.seed << ", " << stage << ": " << start << " to " << goal
                                    << (lockSet == &locks ? " with locks" : "");
          ++compared;
          found += expected.empty() ? 0 : 1;
        }
      }
    };
    compareSearches("as loaded");
    // The same nodes at the same places, with a fifth of the splines left
    // out: what a search measured of the old links must not serve the new.
    SplineMapDescription relinked = description;
    for (std::size_t i = relinked.splines.size(); i-- > 0;) {
      if (i % 5 == 0) relinked.splines.erase(relinked.splines.begin() + static_cast<std::ptrdiff_t>(i));
    }
    map.clear();
    add(map, relinked);
    compareSearches("relinked");
    map.getNode(c.columns + 1)->position = map.getNode(c.columns + 2)->position;
    map.getNode(last / 3)->position.x += static_cast<float>(c.spacing) * 2.5f;
    compareSearches("nodes moved");
    map.getNode(last / 2 + 1)->position.y = std::numeric_limits<float>::quiet_NaN();
    compareSearches("a node at NaN");
  }
  // Both outcomes must be exercised.
  EXPECT_GT(found, compared / 2);
  EXPECT_LT(found, compared);
}

}  // namespace
