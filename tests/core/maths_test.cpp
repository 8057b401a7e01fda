#include "core/maths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using Vesk::Vector3;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr unsigned kSeed = 42345;  // the platform driver's seed

// The next draws of rand() after seeding, so a test can replay them.
std::vector<int> drawsAfterSeed(int count) {
  std::srand(kSeed);
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(std::rand());
  std::srand(kSeed);
  return draws;
}

TEST(Random, RandFloatScalesOneDraw) {
  const std::vector<int> draws = drawsAfterSeed(3);
  // A span of 2^31 turns the draw r into r itself (rounded to float).
  EXPECT_EQ(Vesk::randFloat(0.0f, 2147483648.0f), static_cast<float>(draws[0]));
  EXPECT_EQ(Vesk::randFloat(5.0f, 5.0f), 5.0f);
  EXPECT_EQ(std::rand(), draws[2]);
  for (int i = 0; i < 1000; ++i) {
    const float f = Vesk::randFloat(-2.0f, 3.0f);
    EXPECT_GE(f, -2.0f);
    EXPECT_LE(f, 3.0f);
  }
}

TEST(Random, RandIntTakesTheRemainderOfOneDraw) {
  struct Case { int32_t min; int32_t max; };
  const Case cases[] = {{0, 10}, {-5, 5}, {7, 8}, {INT32_MIN, INT32_MAX}};
  for (const Case& c : cases) {
    const std::vector<int> draws = drawsAfterSeed(50);
    const int64_t width = static_cast<int64_t>(c.max) - c.min;
    for (int draw : draws) {
      const int32_t value = Vesk::randInt(c.min, c.max);
      EXPECT_EQ(value, c.min + draw % width) << c.min << " to " << c.max;
      EXPECT_GE(value, c.min);
      EXPECT_LT(value, c.max);
    }
  }
}

TEST(Random, RandIntEdgeRanges) {
  // An empty range gives its bound and still takes its draw.
  const std::vector<int> draws = drawsAfterSeed(2);
  EXPECT_EQ(Vesk::randInt(4, 4), 4);
  EXPECT_EQ(std::rand(), draws[1]);
  // Bounds given high-first keep the remainder's sign (that of the draw).
  const std::vector<int> more = drawsAfterSeed(1);
  EXPECT_EQ(Vesk::randInt(10, 0), 10 + more[0] % 10);
}

TEST(Random, Rand2DUnitVectorLiesOnTheDiamond) {
  const std::vector<int> draws = drawsAfterSeed(40);
  for (size_t i = 0; i < draws.size(); i += 2) {
    const Vector3 v = Vesk::rand2DUnitVector();
    EXPECT_EQ(v.x, static_cast<float>(draws[i]) * Vesk::kRandScale * 2.0f - 1.0f);
    EXPECT_EQ(std::fabs(v.y), 1.0f - std::fabs(v.x));
    EXPECT_EQ(v.y >= 0.0f, draws[i + 1] < (1 << 30)) << "draw " << draws[i + 1];
    EXPECT_EQ(v.z, 0.0f);
  }
}

// The definition the wrapping must agree with wherever its steps are exact.
float steppedWrap(float a) {
  while (a >= 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

TEST(WrapAngle, BringsAnglesIntoOneTurn) {
  struct Case { float in; float out; };
  const Case cases[] = {
      {-30.0f, 330.0f}, {720.0f, 0.0f},  {359.5f, 359.5f}, {360.0f, 0.0f},
      {-360.0f, 0.0f},  {0.0f, 0.0f},    {725.25f, 5.25f}, {-1e-10f, 0.0f},
      {kInf, 0.0f},     {-kInf, 0.0f},
      // Beyond the steps: 1e30f is 1000000015047466219876688855040, which is
      // 120 past a multiple of 360; 3e9 is too, so -3e9 is 240 past one.
      {1e30f, 120.0f},  {-3e9f, 240.0f},
  };
  for (const Case& c : cases) {
    const float out = Vesk::wrapAngle(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_FALSE(std::signbit(out)) << c.in;
  }
  EXPECT_TRUE(std::isnan(Vesk::wrapAngle(NAN)));
}

TEST(WrapAngle, FarAnglesMatchTheSteppedDefinition) {
  // Up to 100 turns either way, across the point where the remainder takes
  // over from the steps.
  for (int k = -5000; k <= 5000; ++k) {
    const float a = static_cast<float>(k) * 7.3f;
    EXPECT_EQ(Vesk::wrapAngle(a), steppedWrap(a)) << a;
  }
}

TEST(Proximity, MeasuresFromTheMidpoint) {
  struct Case { float a; float b; float v; float out; };
  const Case cases[] = {
      {0, 10, 5, 0}, {0, 10, 10, 1}, {0, 10, 0, 1}, {0, 10, 20, 3}, {10, 0, 2.5f, 0.5f},
  };
  for (const Case& c : cases) EXPECT_EQ(Vesk::proximity(c.a, c.b, c.v), c.out) << c.v;
  EXPECT_FALSE(std::isfinite(Vesk::proximity(3, 3, 4)));
  EXPECT_FALSE(std::isfinite(Vesk::proximity(3, 3, 3)));
}

TEST(IntersectLineCircle, TestsTheInfiniteLine) {
  struct Case { Vector3 p; Vector3 q; Vector3 centre; float radius; bool hits; };
  const Case cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, {0, 3, 0}, 2, false},
      {{-5, 0, 0}, {5, 0, 0}, {0, 3, 0}, 3, true},    // tangent
      {{-5, 0, 0}, {5, 0, 0}, {0, 3, 0}, 4, true},
      {{-5, 0, 0}, {-4, 0, 0}, {100, 3, 0}, 4, true}, // the line, not the segment
      {{0, 0, 5}, {1, 0, 5}, {0, 0, 0}, 4, false},    // passes above in z
      {{9, 9, 9}, {9, 9, 9}, {0, 0, 0}, 1, true},     // p == q: the test is 0
      {{NAN, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::IntersectLineCircle(c.p, c.q, c.centre, c.radius), c.hits)
        << c.p.x << " radius " << c.radius;
  }
}

TEST(MakeAABB, MaximumStartsAtTheSmallestNormalFloat) {
  Vector3 max;
  Vector3 size;
  Vesk::MakeAABB({{1, 2, 7}, {3, -1, 8}, {2, 5, 9}}, max, size);
  EXPECT_EQ(max, Vector3(3, 5, FLT_MIN));
  EXPECT_EQ(size, Vector3(2, 6, FLT_MAX));

  // All x negative: the maximum stays at FLT_MIN, just above 0.
  Vesk::MakeAABB({{-4, 2, 0}, {-1, 3, 0}}, max, size);
  EXPECT_EQ(max, Vector3(FLT_MIN, 3, FLT_MIN));
  EXPECT_EQ(size, Vector3(FLT_MIN - -4.0f, 1, FLT_MAX));

  Vesk::MakeAABB({}, max, size);
  EXPECT_EQ(max, Vector3(FLT_MIN));
  EXPECT_EQ(size, Vector3(FLT_MIN - FLT_MAX, FLT_MIN - FLT_MAX, FLT_MAX));
}

}  // namespace
