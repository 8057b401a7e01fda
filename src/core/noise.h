// One-dimensional value noise: a hash of an integer into (-1, 1], smoothed
// over neighbours, blended between integers, and summed over octaves. The
// integer hash wraps modulo 2^32 for every input.
#pragma once

#include <cstdint>

namespace Vesk {

// n ^= n << 13; v = (n (n n 15731 + 789221) + 1376312589) & 0x7FFFFFFF;
// 1 - v / 2^30.
float noise(int32_t n);
// noise(n + 1) / 4 + noise(n) / 2 + noise(n - 1) / 4.
float smoothedNoise(int32_t n);
// The smoothed noise blended linearly between the integers around x (x
// truncated toward zero, the weight its remainder).
float interpolatedNoise(float x);
// Sum over k = 0 .. octaves - 2 of persistence^k times interpolatedNoise at
// x * 2^(k + 1); 0 when octaves < 2. Octave counts above 128 count as 128
// (past that the factor 2^(k + 1) is no longer a finite float).
float perlinNoise1D(float x, float persistence, int32_t octaves);

}  // namespace Vesk
