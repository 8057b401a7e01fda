/*
 * Builds noise in layers, each function calling the one before it: the integer hash, its neighbour
 * smoothing, the blend between integers and the sum of octaves. Nothing is stored, so equal
 * arguments give equal noise.
 */
#include "core/noise.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"

namespace Vesk {

namespace {

constexpr int32_t kMostOctaves = 128;

int32_t wrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

float noise(int32_t n) {
  uint32_t u = static_cast<uint32_t>(n);
  u ^= u << 13;
  // The mask clears the top bit, which keeps the result in range. For n = 0, v is 1376312589 and
  // the noise about -0.28.
  const uint32_t v = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
  return 1.0f - static_cast<float>(v) / 1073741824.0f;
}

float smoothedNoise(int32_t n) {
  return noise(wrappingAdd(n, 1)) * 0.25f + (noise(n) * 0.5f + noise(wrappingAdd(n, -1)) * 0.25f);
}

float interpolatedNoise(float x) {
  const int32_t i = toInt32(x);
  const float s = smoothedNoise(i);
  return s + (smoothedNoise(wrappingAdd(i, 1)) - s) * (x - static_cast<float>(i));
}

float perlinNoise1D(float x, float persistence, int32_t octaves) {
  if (octaves < 2) return 0.0f;
  float total = 0.0f;
  // The cap leaves k at 126 at most, so the largest factor is 2^127, still a finite float.
  const int32_t terms = std::min(octaves, kMostOctaves) - 1;
  for (int32_t k = 0; k < terms; ++k) {
    const float amplitude = std::pow(persistence, static_cast<float>(k));
    total += amplitude * interpolatedNoise(x * std::ldexp(1.0f, k + 1));
  }
  return total;
}

}  // namespace Vesk
