/*
 * Evaluates a four-point Hermite curve in integers and wraps it for floats and vectors. The vector
 * form calls the float form for x and y, which scales its inputs into the integer kernel and
 * scales the result back. The kernel computes on Wrapping values, whose operators go through
 * unsigned arithmetic because signed overflow is undefined in C++.
 */
#include "core/hermite.h"

#include "core/numeric.h"

namespace Vesk {

namespace {

// A 32-bit integer whose +, - and * wrap modulo 2^32 and whose >> is the
// arithmetic shift, so the kernel reads as its formulas.
struct Wrapping {
  int32_t value;
};

Wrapping operator+(Wrapping a, Wrapping b) {
  return {static_cast<int32_t>(static_cast<uint32_t>(a.value) + static_cast<uint32_t>(b.value))};
}
Wrapping operator-(Wrapping a, Wrapping b) {
  return {static_cast<int32_t>(static_cast<uint32_t>(a.value) - static_cast<uint32_t>(b.value))};
}
Wrapping operator*(Wrapping a, Wrapping b) {
  return {static_cast<int32_t>(static_cast<uint32_t>(a.value) * static_cast<uint32_t>(b.value))};
}
Wrapping operator>>(Wrapping a, int bits) { return {a.value >> bits}; }

// One tangent: the two neighbouring differences weighted by bias and scaled
// by tension.
Wrapping tangent(Wrapping before, Wrapping after, Wrapping tensionFactor, Wrapping bias) {
  const Wrapping one{256};
  // Multiplication binds tighter than the shift, so >> 9 removes the tension's 8 fraction bits and
  // halves in one step. With bias 0 and factor 256, differences 100 and 300 give 50 + 150 = 200,
  // their average.
  return ((((bias + one) * before) >> 8) * tensionFactor >> 9) +
         ((((one - bias) * after) >> 8) * tensionFactor >> 9);
}

}  // namespace

int32_t HermiteInterpolate(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t t,
                           int32_t tension, int32_t bias) {
  const Wrapping one{256};
  const Wrapping two{2};
  const Wrapping three{3};
  const Wrapping w0{p0}, w1{p1}, w2{p2}, w3{p3}, wt{t};
  // Squared unsigned, so any t up to 65535 keeps its exact square; t = 128 gives t2 = 64 and t3 =
  // 32.
  const uint32_t tSquared = static_cast<uint32_t>(t) * static_cast<uint32_t>(t);
  const Wrapping t2{static_cast<int32_t>(tSquared / 256u)};
  const Wrapping t3 = (wt * t2) >> 8;
  const Wrapping tensionFactor = one - Wrapping{tension};
  const Wrapping m0 = tangent(w1 - w0, w2 - w1, tensionFactor, Wrapping{bias});
  const Wrapping m1 = tangent(w2 - w1, w3 - w2, tensionFactor, Wrapping{bias});
  // Each product is shifted on its own, so each term rounds down separately. At t = 255, t2 is 254
  // and t3 is 253: p1 weighs 0, p2 256, m0 0 and m1 -1.
  const Wrapping result = (((two * t3 - three * t2 + one) * w1) >> 8) +
                          (((wt + t3 - two * t2) * m0) >> 8) +
                          (((t3 - t2) * m1) >> 8) +
                          (((three * t2 - two * t3) * w2) >> 8);
  return result.value;
}

float HermiteInterpolate(float p0, float p1, float p2, float p3, float t) {
  // The scale limits the range: at t = 0 the weight of p1 is 256, and 1024 * 8192 * 256 is 2^31,
  // so a p1 of 1024 already wraps.
  constexpr float kScale = 8192.0f;
  constexpr float kInverseScale = 1.0f / 8192.0f;
  const int32_t result =
      HermiteInterpolate(toInt32(p0 * kScale), toInt32(p1 * kScale), toInt32(p2 * kScale),
                         toInt32(p3 * kScale), toInt32(t * 255.0f), 0, 0);
  return static_cast<float>(result) * kInverseScale;
}

Vector3 HermiteInterpolate(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                           const Vector3& p3, float t) {
  return {HermiteInterpolate(p0.x, p1.x, p2.x, p3.x, t), HermiteInterpolate(p0.y, p1.y, p2.y, p3.y, t),
          0.0f};
}

}  // namespace Vesk
