#include "core/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(Noise, HashesIntegersToFixedValues) {
  // n = 0: v = 1376312589, which as a float is 1376312576; 1 - v / 2^30.
  EXPECT_EQ(Vesk::noise(0), 1.0f - 1376312576.0f / 1073741824.0f);
  EXPECT_EQ(Vesk::noise(0), -0.28179097f);
  // n = 1: n ^ n << 13 = 8193; n n 15731 + 789221 wraps to 3681093720; the
  // sum masked gives v = 1316808037, as a float 1316808064.
  EXPECT_EQ(Vesk::noise(1), 1.0f - 1316808064.0f / 1073741824.0f);
  EXPECT_EQ(Vesk::noise(1), -0.22637308f);
}

TEST(Noise, EveryIntegerHashesIntoRange) {
  const int32_t samples[] = {INT32_MIN, INT32_MIN + 1, -123456789, -1, 2, 262143, 987654321, INT32_MAX};
  for (int32_t n : samples) {
    const float v = Vesk::noise(n);
    EXPECT_GT(v, -1.0f) << n;
    EXPECT_LE(v, 1.0f) << n;
  }
}

TEST(Noise, SmoothingWeighsTheNeighbours) {
  for (int32_t n : {0, 17, -4, INT32_MAX, INT32_MIN}) {
    // The neighbours of the ends of the range wrap around.
    const int32_t before = n == INT32_MIN ? INT32_MAX : n - 1;
    const int32_t after = n == INT32_MAX ? INT32_MIN : n + 1;
    EXPECT_EQ(Vesk::smoothedNoise(n),
              Vesk::noise(after) * 0.25f + (Vesk::noise(n) * 0.5f + Vesk::noise(before) * 0.25f))
        << n;
  }
}

TEST(Noise, InterpolationBlendsFromTheTruncatedInteger) {
  const float s3 = Vesk::smoothedNoise(3);
  const float s4 = Vesk::smoothedNoise(4);
  EXPECT_EQ(Vesk::interpolatedNoise(3.0f), s3);
  EXPECT_EQ(Vesk::interpolatedNoise(3.5f), s3 + (s4 - s3) * 0.5f);
  // -2.5 truncates toward zero to -2, so the weight is -0.5: the blend runs
  // away from smoothedNoise(-1) rather than toward smoothedNoise(-3).
  const float sMinus2 = Vesk::smoothedNoise(-2);
  const float sMinus1 = Vesk::smoothedNoise(-1);
  EXPECT_EQ(Vesk::interpolatedNoise(-2.5f), sMinus2 + (sMinus1 - sMinus2) * -0.5f);
  EXPECT_TRUE(std::isnan(Vesk::interpolatedNoise(NAN)));
  EXPECT_TRUE(std::isfinite(Vesk::interpolatedNoise(1e20f)));
}

TEST(Noise, PerlinSumsOctavesAfterTheFirst) {
  const float x = 0.7f;
  const float persistence = 0.5f;
  for (int32_t octaves : {INT32_MIN, -1, 0, 1}) {
    EXPECT_EQ(Vesk::perlinNoise1D(x, persistence, octaves), 0.0f) << octaves;
  }
  const float first = Vesk::interpolatedNoise(x * 2.0f);
  const float second = Vesk::interpolatedNoise(x * 4.0f);
  EXPECT_EQ(Vesk::perlinNoise1D(x, persistence, 2), first);
  EXPECT_EQ(Vesk::perlinNoise1D(x, persistence, 3), first + persistence * second);
  // Octave counts past 128 add nothing more, and never run for long.
  EXPECT_EQ(Vesk::perlinNoise1D(x, persistence, INT32_MAX), Vesk::perlinNoise1D(x, persistence, 128));
}

}  // namespace
