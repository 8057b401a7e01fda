/*
 * Checks vector arithmetic, lengths, rotations and grid snapping against values worked out by
 * hand. Results that floats give exactly are compared with ==, and those that pass through a
 * square root or a cosine get a tolerance where rounding could show. The operators build new
 * vectors while the named methods change the vector they are called on, so many checks start from
 * what the check before left behind.
 */
#include "core/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Vesk::Vector3;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares with ==, so 0 and -0 count as equal and a NaN component fails even against NaN.
void expectVector(const Vector3& actual, const Vector3& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Allows each component to be up to 4 units in the last place away, for results that went through
// rounding.
void expectVectorNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(Vector3, ConstructorsAndSharedConstants) {
  expectVector(Vector3(), {0, 0, 0});
  expectVector(Vector3(5.0f), {5, 5, 5});
  expectVector(Vesk::kZeroVector, {0, 0, 0});
  expectVector(Vesk::kUnitScale, {1, 1, 1});
}

TEST(Vector3, ProductsAndArithmetic) {
  const Vector3 a(1, 2, 3);
  const Vector3 b(4, -5, 6);
  EXPECT_EQ(a.dot(b), 4.0f - 10.0f + 18.0f);
  expectVector(a.cross(b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
  EXPECT_EQ(a.cross2D(b), 1 * -5 - 2 * 4);
  expectVector(a + b, {5, -3, 9});
  expectVector(a - b, {-3, 7, -3});
  expectVector(a * 2.0f, {2, 4, 6});
  expectVector(a, {1, 2, 3});  // the operators leave their operand alone

  // One vector runs through the whole series: (1, 2, 3), (5, -3, 9), back to (1, 2, 3), (2, 4, 6),
  // (2, 2, -6), (1, 4, -0), (-1, -4, 0). Reordering the lines breaks the expected values.
  Vector3 v = a;
  expectVector(v.add(b), {5, -3, 9});
  expectVector(v.subtract(b), {1, 2, 3});
  expectVector(v.scale(2.0f), {2, 4, 6});
  expectVector(v.scale(1.0f, 0.5f, -1.0f), {2, 2, -6});
  expectVector(v.scale(Vector3(0.5f, 2.0f, 0.0f)), {1, 4, -0.0f});
  expectVector(v.negate(), {-1, -4, 0});
  Vector3 zero;
  // The sign bit is read directly because == cannot tell -0 from 0.
  EXPECT_TRUE(std::signbit(zero.negate().x));  // 0 becomes -0
}

TEST(Vector3, EqualityIsFloatComparison) {
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3));
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 4));
  const Vector3 withNan(NAN, 0, 0);
  EXPECT_FALSE(withNan == withNan);
}

TEST(Vector3, LengthsAndDistances) {
  const Vector3 v(3, 4, 12);
  EXPECT_EQ(v.squaredMagnitude(), 169.0f);
  EXPECT_EQ(v.magnitude(), 13.0f);
  // The difference is (3, 4, 12), so the squares again add up to 9 + 16 + 144 = 169.
  EXPECT_EQ(Vector3(1, 1, 1).getDistanceBetween(Vector3(4, 5, 13)), 13.0f);
  EXPECT_EQ(Vector3(1, 1, 1).getSquaredDistanceBetween(Vector3(4, 5, 13)), 169.0f);

  Vector3 n(3, 4, 0);
  expectVector(n.normalize(), {0.6f, 0.8f, 0.0f});
  Vector3 unit(3, 4, 0);
  expectVector(unit.setMagnitude(1.0f), {0.6f, 0.8f, 0.0f});
  Vector3 longer(3, 4, 0);
  expectVector(longer.setMagnitude(10.0f), {6.0f, 8.0f, 0.0f});

  // A zero vector has no direction, and normalize leaves NaN in all three components instead of
  // zeros. A caller that needs numbers has to test the length first.
  Vector3 zero;
  zero.normalize();
  EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(Vector3, AxisByLetter) {
  Vector3 v(1, 2, 3);
  EXPECT_EQ(v.getAxis('x'), 1.0f);
  EXPECT_EQ(v.getAxis('y'), 2.0f);
  EXPECT_EQ(v.getAxis('z'), 3.0f);
  // Letters are matched in lower case only. Any other character tried here reads 0, and writing
  // through one changes nothing, so z is still 3 at the end.
  EXPECT_EQ(v.getAxis('X'), 0.0f);
  EXPECT_EQ(v.getAxis('w'), 0.0f);
  v.setAxis('y', 7.0f);
  v.setAxis('Z', 9.0f);
  v.setAxis('\0', 9.0f);
  expectVector(v, {1, 7, 3});
}

TEST(Vector3, AnglesAndRotations) {
  Vector3 heading(7, 7, 7);
  // The old contents are overwritten with (cos, sin, 0). The cosine of 90 degrees is not exactly 0
  // in floats, hence the tolerance on x.
  heading.fromDegrees(90.0f);
  EXPECT_NEAR(heading.x, 0.0f, 1e-7f);
  EXPECT_EQ(heading.y, 1.0f);
  EXPECT_EQ(heading.z, 0.0f);

  Vector3 rolled(1, 0, 5);
  rolled.roll(90.0f);
  EXPECT_NEAR(rolled.x, 0.0f, 1e-7f);
  EXPECT_EQ(rolled.y, 1.0f);
  EXPECT_EQ(rolled.z, 5.0f);

  // pitch adds (0, cos a, sin a) to the unit vector and restores the length:
  // (0, 0, 2) becomes (0, 1, 1) scaled to length 2.
  Vector3 pitched(0, 0, 2);
  pitched.pitch(0.0f);
  expectVectorNear(pitched, {0.0f, std::sqrt(2.0f), std::sqrt(2.0f)});
  // yaw adds (cos a, 0, sin a); a vector of length exactly 1 is not rescaled.
  Vector3 yawed(0, 1, 0);
  yawed.yaw(0.0f);
  expectVector(yawed, {1, 1, 0});

  // rotate is roll, then pitch, then yaw.
  Vector3 stepwise(1, 2, 3);
  stepwise.roll(30.0f).pitch(45.0f).yaw(60.0f);
  Vector3 rotated(1, 2, 3);
  rotated.rotate(30.0f, 45.0f, 60.0f);
  expectVector(rotated, stepwise);

  // degrees is not the inverse of fromDegrees: 90 degrees makes the vector (0, 1), which reads
  // back as 180. Straight down gives 360, not 0.
  struct Heading { Vector3 v; float degrees; };
  const Heading headings[] = {
      {{0, 1, 0}, 180.0f}, {{1, 0, 0}, 270.0f}, {{-1, 0, 0}, 90.0f}, {{0, -1, 0}, 360.0f},
  };
  for (const Heading& h : headings) {
    EXPECT_EQ(h.v.degrees(), h.degrees) << h.v.x << ", " << h.v.y;
  }
}

TEST(Vector3, FloorAndSnap) {
  Vector3 floored(-1.5f, 2.7f, 3.0f);
  expectVector(floored.floor(), {-2, 2, 3});

  // Each row snaps one value; the expected values follow the steps of 1/n
  // down from the floor + 1 (for n = 3: 1 - 1/3 - 1/3 in floats).
  struct Case { int n; float in; float out; };
  // Subtracting a rounded third twice need not give the float nearest 1/3, so the expected value
  // repeats the same subtractions. In the row for -0.3 with n = 2, the start is -1 + 1 = 0, and
  // one step of 0.5 down gives -0.5. An n of 0 or below gives the plain floor.
  const float third = 1.0f / 3.0f;
  const Case cases[] = {
      {0, 3.7f, 3.0f},    {-2, 3.7f, 3.0f},  {2, 3.7f, 3.5f},   {2, 3.2f, 3.0f},
      {2, 2.5f, 2.5f},    {2, 3.0f, 3.0f},   {2, -0.3f, -0.5f}, {4, 1.3f, 1.25f},
      {3, 0.5f, 1.0f - third - third},        {1, 5.9f, 5.0f},
      // A grid finer than the float keeps the value.
      {INT32_MAX, 3.7f, 3.7f}, {1 << 26, 3.7f, 3.7f},
      // A fine grid that the float can still show: the floor of 2^20 steps.
      {1 << 20, 3.7f, 3.0f + std::floor((3.7f - 3.0f) * 1048576.0f) / 1048576.0f},
      {2, kInf, kInf},    {2, -kInf, -kInf},
  };
  for (const Case& c : cases) {
    Vector3 v(c.in);
    v.snap(c.n);
    EXPECT_EQ(v.x, c.out) << "n " << c.n << " value " << c.in;
    EXPECT_EQ(v.z, c.out) << "n " << c.n << " value " << c.in;
  }
  Vector3 notANumber(NAN);
  EXPECT_TRUE(std::isnan(notANumber.snap(2).x));
}

}  // namespace
