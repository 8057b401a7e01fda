// Shared maths: float constants, random numbers over the C library's rand(),
// angle wrapping, proximity and small intersection tests. All arithmetic is in
// 32-bit floats, angles in degrees. Value noise is in noise.h, fixed-point
// Hermite interpolation in hermite.h, easing curves in interpolation.h.
//
// The random functions draw from rand() (the platform driver seeds it once at
// start-up; scripts draw from the same sequence) and so belong to the main
// thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/vector3.h"

namespace Vesk {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
// 2^-31: maps rand()'s 0 .. 2^31 - 1 onto [0, 1).
inline constexpr float kRandScale = 4.656613e-10f;
static_assert(kRandScale == 1.0f / 2147483648.0f);

// min + rand() * 2^-31 * (max - min). Meant to lie in [min, max), but the
// float rounding of the draw and the sum can reach max.
float randFloat(float min, float max);
// min + rand() % (max - min) with the remainder of truncating division: from
// min up to but not including max when max > min. min == max gives min (the
// draw is still taken, so the sequence moves on as for any call). max < min
// gives min plus a remainder in [0, min - max). The width and the sum are
// taken in 64 bits; a sum outside 32 bits wraps.
int32_t randInt(int32_t min, int32_t max);
// A point on the diamond |x| + |y| = 1 (not the unit circle), z = 0: x from
// one draw, the sign of y from a second.
Vector3 rand2DUnitVector();

// Brings an angle into [0, 360) by subtracting or adding 360. Angles within
// a few turns give exactly what the repeated float steps give; far ones are
// reduced with an exact remainder, infinities give 0, NaN stays NaN.
float wrapAngle(float degrees);

// |(v - a) / (b - a) - 0.5| * 2: 0 at the midpoint, 1 at either end, above 1
// outside; a == b gives a non-finite value.
float proximity(float a, float b, float v);

// True when the infinite line through p and q comes within radius of centre
// (3-D): (c.d)^2 - |d|^2 (|c|^2 - r^2) >= 0 with d = p - q, c = p - centre. A
// NaN test counts as true; p == q is always true.
bool IntersectLineCircle(const Vector3& p, const Vector3& q, const Vector3& centre, float radius);

// max gets the largest x and y of the points, size the largest minus the
// smallest. The maximum starts at the smallest positive normal float
// (FLT_MIN), so points whose x (or y) are all negative give a maximum of
// FLT_MIN in that axis. The z of max stays FLT_MIN and the z of size FLT_MAX.
void MakeAABB(const std::vector<Vector3>& points, Vector3& max, Vector3& size);

}  // namespace Vesk
