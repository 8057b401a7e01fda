// The mixer's inner loops: one voice's run of frames, resampled linearly and
// added into the left and right sums. They are made for AVX-512, for AVX2
// and for the baseline the build targets, and every set gives the same
// bits; the mixers use the best set the processor runs unless told
// otherwise (tests and benchmarks compare and time each set).
#pragma once

#include <cstdint>

namespace FMOD::Studio::Kit {

// A run of frames of one voice in which every pair of neighbouring sample
// frames lies inside the sample. Positions are 16.16 fixed point from data's
// first frame, each exact: the high and low 16-bit halves of the first
// position's fraction and of the step are summed apart and the low sum's
// carry added (each sum stays under 2^31: at most 512 frames of at most 64
// sample frames). The gains and the level at the run's frame f are
// gain + gainStep * f and level + levelStep * f.
struct Span {
  static constexpr uint32_t halfMask = 0xFFFF;
  static constexpr float fractionScale = 1.0f / 65536.0f;  // of the 16 bits below the point

  const float* data = nullptr;
  uint32_t readable = 0;  // sample frames from data to the sample's end
  uint32_t fractionHigh = 0, fractionLow = 0;
  uint32_t stepHigh = 0, stepLow = 0;
  float gainLeft = 0.0f, gainRight = 0.0f;
  float gainLeftStep = 0.0f, gainRightStep = 0.0f;
  float level = 1.0f, levelStep = 0.0f;
};

// Adds frames frames of a mono or stereo sample, with steady gains and level
// or moving ones, into left and right.
using SpanLoop = void (*)(const Span& span, float* __restrict left, float* __restrict right, int frames);

struct MixLoops {
  SpanLoop mono, monoMoving, stereo, stereoMoving;
};

enum class LoopSet { baseline, avx2, avx512, count };
inline constexpr const char* loopSetNames[] = {"baseline", "avx2", "avx512"};

bool processorRuns(LoopSet set);
// The set the mixers use from now on; false (and no change) when this
// processor cannot run it.
bool useLoopSet(LoopSet set);
// The set chosen, at first the best this processor runs.
LoopSet loopSetInUse();
// The loops of the set in use; static storage.
const MixLoops& mixLoops();

}  // namespace FMOD::Studio::Kit
