// Hermite interpolation in fixed point: 8 fractional bits for t, tension and
// bias (256 is 1.0). The curve runs from p1 at t = 0 to p2 at t = 256. The
// integer arithmetic wraps modulo 2^32 (right shifts are arithmetic), so every
// input has a defined result and values in range give the usual ones.
#pragma once

#include <cstdint>

#include "core/vector3.h"

namespace Vesk {

int32_t HermiteInterpolate(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t t,
                           int32_t tension, int32_t bias);
// The integer form on p * 8192 (truncated) and t * 255 (truncated, so t = 1
// stops just short of p2), tension and bias 0; the result times 2^-13.
float HermiteInterpolate(float p0, float p1, float p2, float p3, float t);
// x and y each through the float form; z is 0.
Vector3 HermiteInterpolate(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                           const Vector3& p3, float t);

}  // namespace Vesk
