// Vesk.SplineMap as scripts see it: locks, lock groups and node positions,
// checked indices, and positions that end with the map's nodes.
#include "world/spline_map.h"

#include <memory>

#include "bundle_script_fixture.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "world/spline_map_file.h"
#include "spline_writer.h"

namespace {

// Starts each test with a map of two nodes, node 0 in lock group 3, written by the tool code,
// bundled as paths.spl and loaded from there.
class SplineScriptTest : public BundleScriptTest {
 protected:
  SplineScriptTest() {
    Vesk::Tools::SplineMapDescription description;
    std::string error;
    std::string bytes;
    EXPECT_TRUE(Vesk::Tools::parseSplineDescription("node 100 200 group 3\nnode 5 6\nspline 0 1\n", description,
                                                    error));
    EXPECT_TRUE(Vesk::Tools::writeSplineFile(description, bytes, error));
    bundleFile("paths.spl", bytes);
    EXPECT_TRUE(map.load("paths.spl"));
    // Scripts get the fixture's own map by pointer, so what a script changes can be checked in C++
    // and the reverse.
    Vesk::LuaManager::getSingleton()->setGlobalUsertype(&map, "map", "Vesk::SplineMap");
  }

  Vesk::SplineMap map;
};

TEST_F(SplineScriptTest, LocksAndGroups) {
  // The setters return nothing, so "or" goes on to the query after them. Lock ids and groups wrap
  // to 16 bits when set: 70000 - 65536 = 4464, and -1 becomes 65535. isLocked does not wrap its
  // argument, so isLocked(70000) is false while 4464 is locked. Fractions are dropped, as with
  // 4464.9 and node 1.9.
  const Case cases[] = {
      {"map:lock(-1) or map:isLocked(65535), map:isLocked(-1)", "true, false"},
      {"map:lock(70000) or map:isLocked(4464), map:isLocked(70000)", "true, false"},
      {"map:unlock(4464.9) or map:isLocked(4464)", "false"},
      {"map:isLocked('3')", "false"},
      {"map:getLockGroup(0)", "3"},
      {"map:setLockGroup(1, 65537) or map:getLockGroup(1)", "1"},
      {"map:setLockGroup(1.9, -1) or map:getLockGroup(1)", "65535"},
      {"map:lock()", "error: error in function 'lock'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
      {"map.isLocked(nil, 1)", "error: invalid 'self' in function 'isLocked'"},
      {"Vesk.SplineMap.lock(nil, 1)", "error: invalid 'self' in function 'lock'"},
  };
  expectAll(cases);
  // The last setLockGroup row left its wrapped value in the map itself.
  EXPECT_EQ(map.getLockGroup(1), 65535);
}

TEST_F(SplineScriptTest, PositionsAreTheNodesOwn) {
  // The node written as "100 200" reads back with y negated, as -200. An assignment cannot follow
  // "return", so the last row wraps it in a function, which has no results and gives "".
  const Case cases[] = {
      {"map:getPosition(0).x, map:getPosition(0).y, map:getPosition(0).z", "100, -200, 0"},
      {"tolua.type(map:getPosition(1))", "const Vesk::Vector3"},
      {"map:getPosition(0) == map:getPosition(0)", "true"},
      {"(function() map:getPosition(1).x = 42 end)()", ""},
  };
  expectAll(cases);
  // The write went through although the type reads as const, and it reached the node, so
  // getPosition hands out no copy.
  EXPECT_EQ(map.getNode(1)->position.x, 42.0f);
}

TEST_F(SplineScriptTest, IndicesOutsideTheMapAreRefused) {
  // Node indices are clamped, not wrapped like lock ids: 1e10 is reported as 2147483647, the
  // largest 32-bit int. The message carries the converted index and the node count.
  const Case cases[] = {
      {"map:getPosition(2)", "error: node 2 is outside the spline map (2 nodes) in function 'getPosition'"},
      {"map:getPosition(-1)", "error: node -1 is outside the spline map (2 nodes) in function 'getPosition'"},
      {"map:getLockGroup(0/0)", "3"},  // NaN is node 0
      {"map:getLockGroup(1e10)",
       "error: node 2147483647 is outside the spline map (2 nodes) in function 'getLockGroup'"},
      {"map:setLockGroup(7, 1)", "error: node 7 is outside the spline map (2 nodes) in function 'setLockGroup'"},
  };
  expectAll(cases);
}

TEST_F(SplineScriptTest, HeldPositionsEndWithTheNodes) {
  ASSERT_EQ(run("held = map:getPosition(0)"), "");
  // The script still has its object in "held", but the node behind it is gone, so using it raises
  // an error.
  map.clear();
  EXPECT_EQ(eval("held.x"), "error: invalid 'self' in accessing variable 'x'");
  // Passed where a vector is taken by reference, it is refused like nil.
  EXPECT_EQ(eval("Vesk.Vector3(1, 2, 3):dot(held)"),
            "error: error in function 'dot'.\n     argument #2 is 'const Vesk::Vector3'; 'const Vesk::Vector3' expected.\n");
  // The map outlives its nodes: the call still finds a valid self and fails on the range check,
  // now against 0 nodes.
  EXPECT_EQ(eval("map:getPosition(0)"),
            "error: node 0 is outside the spline map (0 nodes) in function 'getPosition'");
}

// A map that scripts hold, destroyed: what they kept of it raises.
TEST_F(SplineScriptTest, AHeldMapEndsWithIt) {
  // Held by unique_ptr so that the test can destroy it while scripts still refer to it.
  auto other = std::make_unique<Vesk::SplineMap>();
  ASSERT_TRUE(other->load("paths.spl"));
  Vesk::LuaManager::getSingleton()->setGlobalUsertype(other.get(), "other", "Vesk::SplineMap");
  // Clearing the global leaves "kept" and "at" as the script's ways to the map and its node.
  ASSERT_EQ(run("kept, at = other, other:getPosition(0) other = nil"), "");
  other.reset();
  EXPECT_EQ(eval("kept:getLockGroup(0)"), "error: invalid 'self' in function 'getLockGroup'");
  EXPECT_EQ(eval("at.x"), "error: invalid 'self' in accessing variable 'x'");
}

}  // namespace
