/*
 * Provides random draws, angle reduction and small geometric tests. The random functions share the
 * sequence of rand(): randFloat and randInt take one draw per call and rand2DUnitVector two, so
 * adding or reordering calls changes what later callers get. The other functions depend on their
 * arguments alone.
 */
#include "core/maths.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Vesk {

float randFloat(float min, float max) {
  return min + static_cast<float>(std::rand()) * kRandScale * (max - min);
}

int32_t randInt(int32_t min, int32_t max) {
  const int64_t draw = std::rand();
  if (min == max) return min;
  const int64_t width = static_cast<int64_t>(max) - min;
  // The remainder takes the sign of the draw, which is never negative: min 5, max 2 and draw 7
  // give 5 + 7 % -3 = 6.
  return static_cast<int32_t>(min + draw % width);
}

Vector3 rand2DUnitVector() {
  const float x = static_cast<float>(std::rand()) * kRandScale * 2.0f - 1.0f;
  const float rest = 1.0f - std::fabs(x);
  const float y = std::rand() < (1 << 30) ? rest : -rest;
  return {x, y, 0.0f};
}

float wrapAngle(float degrees) {
  // Below 2^27 every step of 360 is exact, so the remainder equals what the
  // steps would reach; past that the steps would round, or stop moving.
  constexpr float kLongestStepped = 360.0f * 16.0f;
  // fmod of an infinity is NaN, which would skip both loops below and be returned.
  if (std::isinf(degrees)) return 0.0f;
  if (std::fabs(degrees) >= kLongestStepped) {
    // fmod keeps the sign, so -7300 becomes -100 and the second loop lifts it to 260.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees == 0.0f) degrees = 0.0f;  // the steps end on +0, never -0
  }
  while (degrees >= 360.0f) degrees -= 360.0f;
  while (degrees < 0.0f) degrees += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 itself.
  return degrees >= 360.0f ? 0.0f : degrees;
}

// For a = 10, b = 20, v = 12: |0.2 - 0.5| * 2 = 0.6.
float proximity(float a, float b, float v) { return std::fabs((v - a) / (b - a) - 0.5f) * 2.0f; }

bool IntersectLineCircle(const Vector3& p, const Vector3& q, const Vector3& centre, float radius) {
  const Vector3 d = p - q;
  const Vector3 c = p - centre;
  const float cd = c.dot(d);
  // A quarter of the discriminant of the quadratic for where the line meets the sphere, so no root
  // or division is needed.
  const float test = cd * cd - d.squaredMagnitude() * (c.squaredMagnitude() - radius * radius);
  return !(test < 0.0f);
}

void MakeAABB(const std::vector<Vector3>& points, Vector3& max, Vector3& size) {
  constexpr float kStartMax = std::numeric_limits<float>::min();
  constexpr float kStartMin = std::numeric_limits<float>::max();
  Vector3 highest(kStartMax);
  Vector3 lowest(kStartMin);
  for (const Vector3& p : points) {
    if (p.x > highest.x) highest.x = p.x;
    if (p.y > highest.y) highest.y = p.y;
    // Not an else branch: the first point usually has to set both the highest and the lowest
    // value.
    if (p.x < lowest.x) lowest.x = p.x;
    if (p.y < lowest.y) lowest.y = p.y;
  }
  max = highest;
  size = {highest.x - lowest.x, highest.y - lowest.y, kStartMin};
}

}  // namespace Vesk
