/*
 * Checks the blends between two values: the scalar curves, their vector and colour forms, and the
 * lookup of a curve by name. The scalar curves share one signature, so a table can hold them as
 * function pointers. Results are compared exactly except for the cosine curve, which gets a small
 * tolerance.
 */
#include "core/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Vesk::Colour;
using Vesk::Vector3;

TEST(Interpolation, CurvesAtTheirEnds) {
  const float from = 2.0f;
  const float to = 6.0f;
  struct Case { Vesk::InterpolationFunction curve; float t; float out; };
  // t is not clamped: at 1.5 the linear curve runs past its end, 2 + 4 * 1.5 = 8.
  const Case cases[] = {
      {Vesk::interpolate, 0.0f, 2.0f},     {Vesk::interpolate, 0.5f, 4.0f},
      {Vesk::interpolate, 1.0f, 6.0f},     {Vesk::interpolate, 1.5f, 8.0f},
      {Vesk::SinInterpolate, 0.0f, 2.0f},  {Vesk::SinInterpolate, 1.0f, 6.0f},
      {Vesk::HalfSinInterpolate, 0.0f, 2.0f}, {Vesk::HalfSinInterpolate, 1.0f, 6.0f},
      // log10(10 t): 0.1f * 10 rounds to exactly 1.
      {Vesk::LogInterpolate, 0.1f, 2.0f},  {Vesk::LogInterpolate, 1.0f, 6.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.curve(from, to, c.t), c.out) << c.t;
  // The logarithm of 0 is minus infinity, and scaling by 4 and adding 2 leaves it so.
  EXPECT_EQ(Vesk::LogInterpolate(from, to, 0.0f), -std::numeric_limits<float>::infinity());
  // "cos" starts at 1 - cos(pi / 32) of the way, about 0.0048.
  EXPECT_NEAR(Vesk::CosInterpolate(from, to, 0.0f), 2.0f + 4.0f * 0.0048153f, 1e-6f);
  // The curve overshoots at t = 1: 1 + sin(pi / 32) is about 1.098, which gives about 6.39 instead
  // of 6.
  EXPECT_NEAR(Vesk::CosInterpolate(from, to, 1.0f), 2.0f + 4.0f * (1.0f + std::sin(0.09817477f)), 1e-5f);
}

TEST(Interpolation, HalfSinIsTheSinCurve) {
  for (int i = 0; i <= 100; ++i) {
    const float t = static_cast<float>(i) / 100.0f;
    EXPECT_EQ(Vesk::HalfSinInterpolate(-3.0f, 11.0f, t), Vesk::SinInterpolate(-3.0f, 11.0f, t)) << t;
  }
}

TEST(Interpolation, CurvesRoundOnceAsAFusedMultiplyAdd) {
  // A blend where rounding the product before the sum gives another float.
  const float from = 0.1f;
  const float to = 0.37f;
  const float t = 1.0f / 3.0f;
  const float fused = std::fma(to - from, t, from);
  const float product = (to - from) * t;
  // These inputs can tell one rounding from two only while the results differ, so the test stops
  // here if they agree.
  ASSERT_NE(fused, from + product);
  EXPECT_EQ(Vesk::interpolate(from, to, t), fused);
  EXPECT_EQ(Vesk::interpolate(Vector3(from), Vector3(to), t), Vector3(fused));
}

TEST(Interpolation, ColoursBlendPerChannelAndKeepLowBits) {
  struct Case { Colour from; Colour to; float t; Colour out; };
  // Fractions are cut off, not rounded: halfway from 0 to 255 is 127.5 and gives 127. A NaN blend
  // gives 0 in every channel.
  const Case cases[] = {
      {{0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f, {127, 127, 127, 127}},
      {{200, 10, 0, 255}, {100, 20, 0, 0}, 0.5f, {150, 15, 0, 127}},
      {{10, 20, 30, 40}, {50, 60, 70, 80}, 0.0f, {10, 20, 30, 40}},
      {{10, 20, 30, 40}, {50, 60, 70, 80}, 1.0f, {50, 60, 70, 80}},
      // Outside [0, 1] each channel keeps its low 8 bits: 510 gives 254,
      // -255 gives 1.
      {{0, 0, 255, 0}, {255, 0, 0, 0}, 2.0f, {254, 0, 1, 0}},
      {{0, 0, 0, 0}, {255, 255, 255, 255}, -1.0f, {1, 1, 1, 1}},
      {{9, 9, 9, 9}, {200, 200, 200, 200}, NAN, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Colour out = Vesk::interpolate(c.from, c.to, c.t);
    EXPECT_EQ(out, c.out) << "t " << c.t << " got " << int(out.r) << " " << int(out.g) << " "
                          << int(out.b) << " " << int(out.a);
  }
}

TEST(Interpolation, CurvesByExactName) {
  // The cast picks the float overload, since interpolate also takes vectors and colours and its
  // bare name would be ambiguous here.
  EXPECT_EQ(Vesk::findInterpolation("linear"), static_cast<Vesk::InterpolationFunction>(Vesk::interpolate));
  EXPECT_EQ(Vesk::findInterpolation("sin"), Vesk::SinInterpolate);
  EXPECT_EQ(Vesk::findInterpolation("halfsin"), Vesk::HalfSinInterpolate);
  EXPECT_EQ(Vesk::findInterpolation("cos"), Vesk::CosInterpolate);
  EXPECT_EQ(Vesk::findInterpolation("log"), Vesk::LogInterpolate);
  // Case, length and trailing blanks all count, and a name that matches no curve gives null.
  for (const char* name : {"Linear", "SIN", "", "sine", "linear "}) {
    EXPECT_EQ(Vesk::findInterpolation(name), nullptr) << '"' << name << '"';
  }
}

}  // namespace
