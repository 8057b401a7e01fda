#include "core/hermite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using Vesk::HermiteInterpolate;

TEST(Hermite, FloatFormScalesByFixedPoint) {
  // p = 0, 0, 8192, 8192 and t = 255 (1 * 255): t2 = 254, t3 = 253,
  // m0 = m1 = 4096; the kernel gives (-1 * 4096 >> 8) + (256 * 8192 >> 8)
  // = 8176, and 8176 / 8192 = 0.998046875.
  EXPECT_EQ(HermiteInterpolate(0.0f, 0.0f, 1.0f, 1.0f, 1.0f), 0.998046875f);
  // t = 127: t2 = 63, t3 = 31; 512 - 512 + 4064 = 4064, / 8192 = 0.49609375.
  EXPECT_EQ(HermiteInterpolate(0.0f, 0.0f, 1.0f, 1.0f, 0.5f), 0.49609375f);
  // At t = 0 the curve is at p1, quantised to 1/8192: 0.1 * 8192 = 819.2.
  EXPECT_EQ(HermiteInterpolate(3.0f, 1.5f, 7.0f, 2.0f, 0.0f), 1.5f);
  EXPECT_EQ(HermiteInterpolate(3.0f, 0.1f, 7.0f, 2.0f, 0.0f), 819.0f / 8192.0f);
}

TEST(Hermite, VectorFormInterpolatesXAndY) {
  const Vesk::Vector3 v = HermiteInterpolate(Vesk::Vector3(0, 5, 9), Vesk::Vector3(0, 5, 9),
                                             Vesk::Vector3(1, 3, 9), Vesk::Vector3(1, 3, 9), 0.5f);
  EXPECT_EQ(v.x, HermiteInterpolate(0.0f, 0.0f, 1.0f, 1.0f, 0.5f));
  EXPECT_EQ(v.y, HermiteInterpolate(5.0f, 5.0f, 3.0f, 3.0f, 0.5f));
  EXPECT_EQ(v.z, 0.0f);
}

TEST(Hermite, IntegerKernelWithTensionAndBias) {
  struct Case { int32_t p0, p1, p2, p3, t, tension, bias, out; };
  // For the last four rows t = 64 gives t2 = 16 and t3 = 4, so the result is
  // 40 (the p2 term) + (36 * m0 >> 8) + (-12 * m1 >> 8).
  const Case cases[] = {
      {0, 0, 256, 256, 256, 0, 0, 256},
      {0, 0, 256, 256, 128, 0, 0, 128},
      {0, 0, 256, 256, 0, 0, 0, 0},
      {-256, 0, 256, 1024, 64, 0, 0, 52},     // m0 = 256, m1 = 512
      {-256, 0, 256, 1024, 64, 256, 0, 40},   // full tension: m0 = m1 = 0
      {-256, 0, 256, 1024, 64, 0, 128, 58},   // m0 = 256, m1 = 384
      {-256, 0, 256, 1024, 64, 0, -128, 46},  // m0 = 256, m1 = 640
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HermiteInterpolate(c.p0, c.p1, c.p2, c.p3, c.t, c.tension, c.bias), c.out)
        << "t " << c.t << " tension " << c.tension << " bias " << c.bias;
  }
}

TEST(Hermite, OutOfRangeInputsWrapInsteadOfOverflowing) {
  // Expected values: the kernel's formulas worked in Python integers, every
  // +, - and * reduced to a signed 32-bit value and >> on the result.
  EXPECT_EQ(HermiteInterpolate(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 200, -1000, 3000), 8);
  EXPECT_EQ(HermiteInterpolate(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, -70000, 5, -7), -70380);
  // Float inputs beyond the fixed-point range clamp before the kernel.
  const float huge = HermiteInterpolate(1e30f, -1e30f, NAN, 1e30f, 2.0f);
  EXPECT_FALSE(std::isnan(huge));
}

}  // namespace
