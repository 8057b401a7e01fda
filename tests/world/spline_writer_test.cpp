// The spline writer's readable description: what it accepts and the errors it
// names. The bytes it writes are read back by the spline-map tests.
#include "spline_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Vesk::Tools::SplineMapDescription;

// CRLF and LF endings, blank lines, leading spaces and # comments, alone or after a statement, are
// accepted together in one text. The second node takes the greatest 32-bit coordinate, 4294967295,
// and the greatest group, 65535.
TEST(SplineWriter, ReadsNodesGroupsSplinesAndComments) {
  SplineMapDescription map;
  std::string error;
  ASSERT_TRUE(Vesk::Tools::parseSplineDescription("# yard\r\n"
                                                  "node 1 2\r\n"
                                                  "\r\n"
                                                  "  node 4294967295 0 group 65535  # far corner\n"
                                                  "spline 0 1 1 2 3 4 5 6\n"
                                                  "spline 1 1\n",
                                                  map, error))
      << error;
  ASSERT_EQ(map.nodes.size(), 2u);
  EXPECT_EQ(map.nodes[1].x, 4294967295u);
  EXPECT_EQ(map.nodes[1].lockGroup, 65535);
  ASSERT_EQ(map.splines.size(), 2u);
  EXPECT_EQ(map.splines[0].points.size(), 3u);
  // After the node numbers 0 and 1, the six values 1 to 6 pair up as (1, 2), (3, 4) and (5, 6), so
  // index 2 holds the last pair.
  EXPECT_EQ(map.splines[0].points[2], std::make_pair(5u, 6u));
  // A spline may name the same node twice and list no points.
  EXPECT_TRUE(map.splines[1].points.empty());
}

TEST(SplineWriter, NamesTheLineOfAnError) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"node 1", "line 1: a node needs two unsigned coordinates"},
      {"node -1 2", "line 1: a node needs two unsigned coordinates"},
      {"node 1 2 group 65536", "line 1: expected \"group G\" with G from 0 to 65535"},
      {"node 1 2 lock 3", "line 1: expected \"group G\" with G from 0 to 65535"},
      {"node 1 2 group 3 4", "line 1: unexpected \"4\""},
      {"node 1 2\nspline 0 1", "line 2: a spline needs two node numbers given above it"},
      {"node 1 2\nnode 3 4\n\nspline 0 1 5", "line 4: spline points come in pairs of unsigned coordinates"},
      {"node 1 2\nspline 0 0 5 x", "line 2: spline points come in pairs of unsigned coordinates"},
      {"edge 0 1", "line 1: unknown statement \"edge\""},
  };
  for (const Case& c : cases) {
    SplineMapDescription map;
    std::string error;
    EXPECT_FALSE(Vesk::Tools::parseSplineDescription(c.text, map, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SplineWriter, RefusesMapsTheFormatCannotHold) {
  SplineMapDescription map;
  map.nodes.resize(32768);
  std::string bytes;
  std::string error;
  EXPECT_FALSE(Vesk::Tools::writeSplineFile(map, bytes, error));
  EXPECT_EQ(error, "more than 32767 nodes");

  map.nodes.resize(2);
  // Two nodes are numbered 0 and 1, so 2 is the first number outside.
  map.splines.push_back({0, 2, {}});
  EXPECT_FALSE(Vesk::Tools::writeSplineFile(map, bytes, error));
  EXPECT_EQ(error, "a spline names a node outside the map");

  // 32768 splines of two points make 65536, one above the limit. Both node numbers are valid now,
  // so the point total is what fails.
  map.splines.assign(32768, {0, 1, {}});  // two points each
  EXPECT_FALSE(Vesk::Tools::writeSplineFile(map, bytes, error));
  EXPECT_EQ(error, "more than 65535 points");
}

}  // namespace
