// Vesk.Vector3, Vesk.Colour, Vesk.Rect and the maths functions of "Vesk" as
// scripts see them.
#include <cstdlib>
#include <string>

#include "core/hermite.h"
#include "core/noise.h"
#include "cutscene/script_fixture.h"

namespace {

// Drives the maths classes and functions from Lua and compares what scripts get back with fixed
// text, or with the engine's own floats. A table row pairs an expression with the text eval gives
// for it, errors included, and expectAll walks the rows in order against one Lua state. Globals
// such as V, r and tl therefore carry over from row to row within a test, so a row that changes
// one affects the rows after it. Where printed text would lose digits, number reads the value from
// the Lua stack instead.
struct Case {
  const char* code;
  const char* expected;
};

class MathScriptTest : public EngineScriptTest {
 protected:
  // N is deduced from the array, so a table needs neither a count nor an end marker. EXPECT_EQ
  // lets the later rows run after a failure, and the streamed code says which row it was.
  template <size_t N>
  void expectAll(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
  }

  // Sets the global V that the rows use as a short name; run gives an empty string on success. An
  // ASSERT cannot be used here, because it returns from the function and a constructor does not
  // allow that.
  MathScriptTest() { EXPECT_EQ(run("V = Vesk.Vector3"), ""); }

  float number(const std::string& expression) {
    lua_State* lua = state();
    const std::string code = "return " + expression;
    // On failure Lua leaves the error message where the result would be, so the expression is
    // streamed to show which call broke.
    EXPECT_EQ(luaL_dostring(lua, code.c_str()), 0) << expression;
    // A float widened to a Lua number and narrowed again keeps its exact value, so callers can
    // compare with EXPECT_EQ and no tolerance.
    const float value = static_cast<float>(lua_tonumber(lua, -1));
    // Empties the whole stack, not just the one result, so nothing a caller has pushed survives
    // this helper.
    lua_settop(lua, 0);
    return value;
  }
};

TEST_F(MathScriptTest, Vector3ConstructorsAndOperators) {
  // One number fills x and y in the constructor, while set(7) fills z as well. Two NaN vectors
  // compare unequal through the bound operator, but a == a is true because Lua answers for
  // identical userdata before it looks for a metamethod. add changes its object and returns
  // nothing: 1 + 2 leaves y at 3 with zero results. setLength(10) on (3, 4, 0) scales by 10 / 5,
  // giving 6 and 8.
  const Case cases[] = {
      {"V().x, V(5).y, V(1, 2, 3).z", "0, 5, 3"},
      {"V(1, 2)", "error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {"(function() local a = V(1, 2, 3) local b = V(a) b.x = 9 return a.x, b.x end)()", "1, 9"},
      {"(function() local a, b = V(1, 2, 3), V(1, 1, 1) local c, d = a - b, a + b return c.x, c.z, d.x, a.x end)()",
       "0, 2, 2, 1"},
      {"V['.sub'](V(1, 2, 3)).y", "-2"},  // the one-object form, reached only explicitly
      {"(V(1, 2, 3) * 2).z", "6"},
      {"2 * V(1, 2, 3)", "error: Attempt to perform operation on an invalid operand"},
      {"-V(1, 2, 3)", "error: attempt to perform arithmetic on a userdata value"},
      {"V(1, 2, 3) - 1", "error: error in function '.sub'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {"V['.sub'](nil)", "error: invalid 'self' in function 'operator-'"},
      {"V['.mul'](nil, 2)", "error: invalid 'self' in function 'operator*'"},
      {"V(1, 2, 3) == V(1, 2, 3), V(0/0, 0, 0) == V(0/0, 0, 0)", "true, false"},
      {"(function() local a = V(0/0, 0, 0) return a == a end)()", "true"},  // one userdata, no call
      {"(function() local a = V(1, 1, 1) return select('#', a:add(V(1, 2, 3))), a.y end)()", "0, 3"},
      {"(function() local a = V(1, 2, 3) local n = a:negateOperator() return n.x, a.x end)()", "-1, 1"},
      {"V(3, 4, 0):length(), V(3, 4, 0):magnitude()", "5, 5"},
      {"(function() local a = V(3, 4, 0) a:setLength(10) return a.x, a.y end)()", "6, 8"},
      {"(function() local a = V(3, 4, 0) a:set(7) a:setY(1) return a.x, a:getY(), a.z end)()", "7, 1, 7"},
      {"(function() local a = V(3, 4, 0) a:setZero() return a.x + a.y + a.z end)()", "0"},
      {"V(1, 0, 0):dot(V(2, 3, 4)), V(1, 0, 0):cross(V(0, 1, 0)).z", "2, 1"},
      {"V(0, 1, 0):degrees(), Vesk.getDistanceBetween(V(), V(3, 4, 0))", "180, 5"},
      {"V.length(nil)", "error: invalid 'self' in function 'length'"},
      {"V.setX(nil, 1)", "error: invalid 'self' in function 'setX'"},
  };
  expectAll(cases);
}

TEST_F(MathScriptTest, ColourChannelsKeepTheirLowEightBits) {
  // Fractions are dropped and the rest wraps modulo 256: 256 becomes 0, 12.9 becomes 12, -1
  // becomes 255, and 300 in the constructor becomes 44. Alpha takes part in equality, and a
  // constructor call with three channels matches no form.
  const Case cases[] = {
      {"(function() local c = Vesk.Colour() return c.r, c.g, c.b, c.a end)()", "255, 255, 255, 255"},
      {"(function() local c = Vesk.Colour() c.r = 256 c.g = 12.9 c.b = -1 return c.r, c.g, c.b end)()",
       "0, 12, 255"},
      {"Vesk.Colour(300, 2, 3, 4).r, Vesk.Colour(1, 2, 3, 4) == Vesk.Colour(1, 2, 3, 4)", "44, true"},
      {"Vesk.Colour(1, 2, 3, 4) == Vesk.Colour(1, 2, 3, 5)", "false"},
      {"Vesk.Colour(1, 2, 3)", "error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
  };
  expectAll(cases);
}

TEST_F(MathScriptTest, RectAndItsCornerViews) {
  // The arguments are two corners, (0, 10, 0) and (10, 0, 0), with y growing upwards, so the
  // height is 10 - 0. Both globals are needed by the rows below.
  ASSERT_EQ(run("r = Vesk.Rect(0, 10, 0, 10, 0, 0) tl = r:getTopLeft()"), "");
  // Row order matters. The move shifts r by (1, 1) and leaves z at 0, so rows that expect the old
  // corners come before it, while the copies after it depend on the size alone: extend(2, 4) turns
  // 10 by 10 into 12 by 14. contains ignores z, which is why (5, 5, 99) is inside. The corner
  // views are const: they can be read, but setX, + and the two-corner constructor refuse them.
  const Case cases[] = {
      {"Vesk.Rect():getWidth(), Vesk.Rect():getHeight(), Vesk.Rect():isValid()", "0, 0, false"},
      {"r:getWidth(), r:getHeight(), r:isValid()", "10, 10, true"},
      {"r:getLeft(), r:getTop(), r:getRight(), r:getBottom()", "0, 10, 10, 0"},
      {"r:contains(V(5, 5, 99)), r:contains(V(11, 5, 0))", "true, false"},
      {"tl:getX(), tl:magnitude()", "0, 10"},
      {"tl:setX(1)",
       "error: error in function 'setX'.\n     argument #1 is 'const Vesk::Vector3'; 'Vesk::Vector3' expected.\n"},
      {"tl + V(1, 1, 1)",
       "error: error in function '.add'.\n     argument #1 is 'const Vesk::Vector3'; 'Vesk::Vector3' expected.\n"},
      {"Vesk.Rect(r:getTopLeft(), r:getBottomRight())",
       "error: error in function 'new'.\n     argument #2 is 'const Vesk::Vector3'; '[no object]' expected.\n"},
      {"Vesk.Rect(r):getWidth(), Vesk.Rect(r) == r", "10, true"},
      {"(function() r:move(V(1, 1, 5)) return tl.x, tl.y, tl.z end)()", "1, 11, 0"},  // the view moves along
      {"(function() local q = Vesk.Rect(r) q:extend(2, 4) return q:getWidth(), q:getHeight() end)()", "12, 14"},
      {"(function() local q = Vesk.Rect(r) q:set(V(0, 2, 0), V(2, 0, 0)) return q:getWidth() end)()", "2"},
  };
  expectAll(cases);
}

TEST_F(MathScriptTest, ADeletedRectIsFreedOnceAndDetachedWithItsViews) {
  // Both views are taken before the delete, so the rows below can show that freeing the rectangle
  // also cuts off references that scripts still hold to its corners.
  ASSERT_EQ(run("r = Vesk.Rect(0, 10, 0, 20, 5, 0) tl = r:getTopLeft() br = r:getBottomRight() r:delete()"), "");
  EXPECT_EQ(run("collectgarbage('collect')"), "");  // the collector leaves it alone
  const Case cases[] = {
      {"r:getWidth()", "error: invalid 'self' in function 'getWidth'"},
      {"r:delete()", "error: invalid 'self' in function 'delete'"},
      {"tl.x", "error: invalid 'self' in accessing variable 'x'"},
      {"br:getY()", "error: invalid 'self' in function 'getY'"},
  };
  expectAll(cases);
  // In tolua, new leaves the freeing to the script, unlike the plain call used above, so this
  // covers an explicit delete on an object the collector did not own.
  EXPECT_EQ(run("local q = Vesk.Rect:new(1, 2, 0, 3, 4, 0) q:delete() collectgarbage('collect')"), "");
}

TEST_F(MathScriptTest, ACornerViewKeepsItsRectAlive) {
  // Neither rectangle is stored in a variable, so the corner views are the one thing that can keep
  // them alive. Lua finalises a userdata in one cycle and releases its memory in a later one,
  // hence two collections.
  ASSERT_EQ(run("br = Vesk.Rect(0, 10, 0, 20, 5, 0):getBottomRight() tl = Vesk.Rect(1, 2, 0, 3, 4, 0):getTopLeft() "
                "collectgarbage('collect') collectgarbage('collect')"),
            "");
  EXPECT_EQ(eval("br.x, br.y, tl.x, tl.y"), "20, 5, 1, 2");
  // With the views gone the rectangles can be collected too, and that has to pass without an
  // error.
  EXPECT_EQ(run("br = nil tl = nil collectgarbage('collect')"), "");
}

TEST_F(MathScriptTest, ModuleFunctions) {
  // From 0 to 1 the five-number Hermite form ends 1/512 short, at 0.998046875, while the
  // seven-number form reaches its end value exactly at 256. Four numbers fit no form, and the
  // error comes from the vector one. noise drops the fraction of 1.7 before its lookup, and
  // randInt(5, 5) returns the lower bound although the range is empty.
  const Case cases[] = {
      {"Vesk.HermiteInterpolate(0, 0, 1, 1, 1), Vesk.HermiteInterpolate(0, 0, 1, 1, 0.5)", "0.998046875, 0.49609375"},
      {"Vesk.HermiteInterpolate(0, 0, 256, 256, 256, 0, 0), Vesk.HermiteInterpolate(0, 0, 256, 256, 128, 0, 0)",
       "256, 128"},
      {"(function() local h = Vesk.HermiteInterpolate(V(0), V(0), V(1), V(1), 1) return h.x, h.y, h.z end)()",
       "0.998046875, 0.998046875, 0"},
      {"Vesk.HermiteInterpolate(0, 0, 1, 1)",
       "error: error in function 'HermiteInterpolate'.\n     argument #1 is 'number'; 'const Vesk::Vector3' expected.\n"},
      {"Vesk.interpolate(0, 10, 0.25), tolua.type(Vesk.interpolate(V(0), V(10), 0.5)), Vesk.interpolate(V(0), V(10), 0.5).y",
       "2.5, Vesk::Vector3, 5"},
      {"Vesk.proximity(0, 10, 5), Vesk.proximity(0, 10, 10)", "0, 1"},
      {"Vesk.perlinNoise1D(0.3, 0.5, 1), Vesk.perlinNoise1D(7, 2, 1)", "0, 0"},
      {"Vesk.noise(1.7) == Vesk.noise(1)", "true"},
      {"Vesk.IntersectLineCircle(V(-5, 1, 0), V(5, 1, 0), V(), 2), Vesk.IntersectLineCircle(V(-5, 3, 0), V(5, 3, 0), V(), 2)",
       "true, false"},
      {"Vesk.MakeAABB(nil, V(), V())",
       "error: error in function 'MakeAABB'.\n     argument #1 is 'nil'; 'const std::vector<Vesk::Vector3>' expected.\n"},
      {"Vesk.randInt(5, 5)", "5"},
      {"Vesk.LogInterpolate(0, 10, 1), Vesk.SinInterpolate(0, 10, 1)", "10, 10"},
  };
  expectAll(cases);
}

TEST_F(MathScriptTest, RandIntStaysInItsRange) {
  // The upper bound is excluded, so 0 to 10 gives ten possible values. With even odds, the chance
  // that 2000 draws miss one of them is negligible. The bounds 0.9 and 3.9 are truncated to 0 and
  // 3, which leaves 0, 1 and 2; anything else is collected in odd.
  ASSERT_EQ(run("seen = {} for i = 1, 2000 do local n = Vesk.randInt(0, 10) seen[n] = (seen[n] or 0) + 1 end "
                "odd = {} for i = 1, 500 do local n = Vesk.randInt(0.9, 3.9) if n < 0 or n > 2 or n % 1 ~= 0 then "
                "odd[#odd + 1] = n end end"),
            "");
  EXPECT_EQ(eval("seen[-1], seen[10], #odd"), "nil, nil, 0");
  for (int n = 0; n < 10; ++n) EXPECT_EQ(eval("seen[" + std::to_string(n) + "] ~= nil"), "true") << n;
}

TEST_F(MathScriptTest, NoiseEqualsTheEngines) {
  // Covers zero, a negative number and the largest 32-bit int, which must all reach the engine's
  // integer parameter unchanged.
  for (int x : {0, 1, -7, 1000, 2147483647}) {
    const std::string arg = std::to_string(x);
    EXPECT_EQ(number("Vesk.noise(" + arg + ")"), Vesk::noise(x)) << x;
    EXPECT_EQ(number("Vesk.smoothedNoise(" + arg + ")"), Vesk::smoothedNoise(x)) << x;
  }
  // Fixed values pin the noise itself: the comparisons with the engine would still pass if both
  // sides changed together.
  EXPECT_EQ(number("Vesk.noise(0)"), -0.28179097f);
  EXPECT_EQ(number("Vesk.noise(1)"), -0.22637308f);
  EXPECT_EQ(number("Vesk.interpolatedNoise(2.5)"), Vesk::interpolatedNoise(2.5f));
  // Lua holds 0.3 as a double, so exact equality depends on the binding narrowing it to the same
  // float as the literal 0.3f.
  EXPECT_EQ(number("Vesk.perlinNoise1D(0.3, 0.5, 4)"), Vesk::perlinNoise1D(0.3f, 0.5f, 4));
  EXPECT_EQ(number("Vesk.HermiteInterpolate(0.1, 0.2, 0.7, 0.3, 0.3)"), Vesk::HermiteInterpolate(0.1f, 0.2f, 0.7f, 0.3f, 0.3f));
}


}  // namespace
