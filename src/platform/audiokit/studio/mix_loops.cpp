/*
 * Adds a voice's samples, resampled and with gain, to a left and a right buffer. Each output frame
 * is interpolated linearly between two neighbouring sample frames. The work exists once per
 * instruction set, and mixLoops hands out the loops of the set in use: the best the processor
 * runs, until useLoopSet picks another. In the AVX2 and AVX-512 sets a mono span goes through a
 * window loop first, and mixFrames continues at the frame where that stopped, so both must compute
 * positions and gains from the same frame number.
 */
#include "platform/audiokit/studio/mix_loops.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#define VESK_MIX_X86 1
#endif

namespace FMOD::Studio::Kit {

namespace {

constexpr uint32_t halfMask = Span::halfMask;
constexpr float fractionScale = Span::fractionScale;

// Inlining is forced so that mixFrames is compiled anew inside each caller, with the instructions
// of that caller's target attribute.
#define VESK_INLINE inline __attribute__((always_inline))

// Two floats side by side in one load: the compiler gathers these lane by
// lane, one load for both frames an output frame lies between.
VESK_INLINE void pairAt(const float* at, float& first, float& second) {
  // Copied with memcpy because the address is only aligned for a float. On a little-endian
  // processor the low 32 bits are the float at the lower address.
  uint64_t bits;
  std::memcpy(&bits, at, 8);
  first = std::bit_cast<float>(static_cast<uint32_t>(bits));
  second = std::bit_cast<float>(static_cast<uint32_t>(bits >> 32));
}

// Frames from to to of a span, one by one as the compiler vectorises them:
// every value is read once outside the loop and it holds no branch. Every
// set ends its spans here, and the baseline mixes all of them here; the
// vector loops below compute each frame with the same operations in the
// same order, so that the sets give the same bits.
template <int Channels, bool Moving>
VESK_INLINE void mixFrames(const Span& span, float* __restrict left, float* __restrict right, int from, int to) {
  // __restrict promises that the samples and the two outputs do not overlap; the compiler relies
  // on it to vectorise the loop.
  const float* __restrict data = span.data;
  const uint32_t stepHigh = span.stepHigh, stepLow = span.stepLow;
  // Positions are fixed point: the upper 16 bits of high are the sample frame, the lower 16 its
  // fraction, and low holds finer bits. Unsigned products wrap as repeated additions do, so
  // starting at from gives exactly the position reached by stepping there from 0.
  uint32_t high = span.fractionHigh + static_cast<uint32_t>(from) * stepHigh;
  uint32_t low = span.fractionLow + static_cast<uint32_t>(from) * stepLow;
  const float gainLeft = span.gainLeft, gainRight = span.gainRight, level = span.level;
  const float leftStep = span.gainLeftStep, rightStep = span.gainRightStep, levelStep = span.levelStep;
  const float steadyLeft = gainLeft * level, steadyRight = gainRight * level;
  for (int f = from; f < to; ++f) {
    // The upper half of low is the carry into high: with a stepLow of 0x8000, two steps add 1.
    // With a stepHigh of 0x18000 and all else 0, output frame 3 is at 0x48000, which is sample
    // frame 4. Neither sum may pass 32 bits within a span, or the position falls back.
    const uint32_t at = high + (low >> 16);
    high += stepHigh;
    low += stepLow;
    const uint32_t i = at >> 16;
    // Goes through a signed integer because x86 before AVX-512 has a vector conversion to float
    // for signed lanes only.
    const float t = static_cast<float>(static_cast<int32_t>(at & halfMask)) * fractionScale;
    float l0, l1, r0, r1;
    if constexpr (Channels == 2) {
      // Stereo samples are interleaved, so one pair is the left and right of a single frame; in
      // mono one pair is two successive frames. Frame i + 1 is read even when t is 0 and has to be
      // readable.
      pairAt(data + 2 * i, l0, r0);
      pairAt(data + 2 * i + 2, l1, r1);
    } else {
      pairAt(data + i, l0, l1);
      r0 = l0;
      r1 = l1;
    }
    const float heardLeft = l0 + (l1 - l0) * t;
    const float heardRight = Channels == 2 ? r0 + (r1 - r0) * t : heardLeft;
    if constexpr (Moving) {
      // Ramps are computed from the frame's number in the span, not summed up step by step. A tail
      // that starts at frame 8 thus continues with level + levelStep * 8, and no rounding error
      // builds up.
      const float n = static_cast<float>(f);
      const float scale = level + levelStep * n;
      left[f] += heardLeft * scale * (gainLeft + leftStep * n);
      right[f] += heardRight * scale * (gainRight + rightStep * n);
    } else {
      left[f] += heardLeft * steadyLeft;
      right[f] += heardRight * steadyRight;
    }
  }
}

template <int Channels, bool Moving>
void baselineSpan(const Span& span, float* __restrict left, float* __restrict right, int frames) {
  mixFrames<Channels, Moving>(span, left, right, 0, frames);
}

#if VESK_MIX_X86

// A mono voice that steps less than a frame at a time reads each frame's two
// neighbours from a few sample frames: eight output frames from one load of
// eight (at most 6/7 of a frame a step, so that the last frame's second
// neighbour is still inside), sixteen from two loads of sixteen with
// AVX-512 (at most 2 frames a step), picked out lane by lane instead of
// gathered. Both give the frames they mixed; the rest is left to mixFrames.
constexpr uint64_t avx2WindowIncrement = (uint64_t{6} << 32) / 7;
// Fifteen steps of 2 frames from a fraction below 1 end before frame 31, so the last second
// neighbour is at most frame 31 of the 32 loaded. The AVX2 limit works alike: 7 steps of 6/7 end
// before frame 7.
constexpr uint64_t avx512WindowIncrement = uint64_t{2} << 32;

// Joins both step parts into one number with 32 fraction bits: a stepHigh of 0x8000 gives
// 0x80000000, half a frame.
uint64_t incrementOf(const Span& span) { return (uint64_t{span.stepHigh} << 16) + span.stepLow; }

// The attributes let single functions use these instructions while the rest of the code stays
// baseline. Such a function may only run after processorRuns has accepted its set, or the
// processor faults on an unknown instruction.
#define VESK_AVX2 __attribute__((target("avx2")))
#define VESK_AVX512 __attribute__((target("avx512f")))

VESK_AVX2 VESK_INLINE __m256i broadcast8(uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }
VESK_AVX512 VESK_INLINE __m512i broadcast16(uint32_t value) { return _mm512_set1_epi32(static_cast<int>(value)); }

template <bool Moving>
VESK_AVX2 VESK_INLINE int windowMonoAvx2(const Span& span, float* __restrict left, float* __restrict right, int frames) {
  // Returning 0 leaves the whole span to mixFrames.
  if (incrementOf(span) > avx2WindowIncrement) return 0;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Lane k starts k steps into the span, and each round then moves every lane by 8 steps.
  __m256i high = _mm256_add_epi32(broadcast8(span.fractionHigh), _mm256_mullo_epi32(lanes, broadcast8(span.stepHigh)));
  __m256i low = _mm256_add_epi32(broadcast8(span.fractionLow), _mm256_mullo_epi32(lanes, broadcast8(span.stepLow)));
  const __m256i highStride = broadcast8(8 * span.stepHigh), lowStride = broadcast8(8 * span.stepLow);
  const __m256i mask = broadcast8(halfMask), one = broadcast8(1);
  const __m256 toFraction = _mm256_set1_ps(fractionScale);
  const __m256 steadyLeft = _mm256_set1_ps(span.gainLeft * span.level);
  const __m256 steadyRight = _mm256_set1_ps(span.gainRight * span.level);
  const __m256 gainLeft = _mm256_set1_ps(span.gainLeft), gainRight = _mm256_set1_ps(span.gainRight);
  const __m256 leftStep = _mm256_set1_ps(span.gainLeftStep), rightStep = _mm256_set1_ps(span.gainRightStep);
  const __m256 level = _mm256_set1_ps(span.level), levelStep = _mm256_set1_ps(span.levelStep);
  const __m256 eight = _mm256_set1_ps(8.0f);
  __m256 n = _mm256_cvtepi32_ps(lanes);
  int f = 0;
  for (; f + 8 <= frames; f += 8) {
    const __m256i at = _mm256_add_epi32(high, _mm256_srli_epi32(low, 16));
    const __m256i frame = _mm256_srli_epi32(at, 16);
    const uint32_t first = static_cast<uint32_t>(_mm256_cvtsi256_si32(frame));  // lane 0's
    // Positions rise from lane to lane, so lane 0 names the start of the window, and the load
    // takes 8 floats from there. With 100 readable, first may be 92 but not 93. The frames left
    // over go to mixFrames, which reads no further than each second neighbour.
    if (first + 8 > span.readable) break;
    // Made relative to the window. The permute looks at the low 3 bits of an index only, so one
    // above 7 would silently pick a wrong sample; the increment limit prevents that.
    const __m256i index = _mm256_sub_epi32(frame, _mm256_broadcastd_epi32(_mm256_castsi256_si128(frame)));
    const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(at, mask)), toFraction);
    const __m256 window = _mm256_loadu_ps(span.data + first);
    const __m256 before = _mm256_permutevar8x32_ps(window, index);
    const __m256 after = _mm256_permutevar8x32_ps(window, _mm256_add_epi32(index, one));
    // Follows the scalar l0 + (l1 - l0) * t step by step; another order would round differently.
    const __m256 heard = _mm256_add_ps(before, _mm256_mul_ps(_mm256_sub_ps(after, before), t));
    __m256 toLeft, toRight;
    if constexpr (Moving) {
      // Level first, then the side's gain, in the order mixFrames multiplies.
      const __m256 scaled = _mm256_mul_ps(heard, _mm256_add_ps(level, _mm256_mul_ps(levelStep, n)));
      toLeft = _mm256_mul_ps(scaled, _mm256_add_ps(gainLeft, _mm256_mul_ps(leftStep, n)));
      toRight = _mm256_mul_ps(scaled, _mm256_add_ps(gainRight, _mm256_mul_ps(rightStep, n)));
      n = _mm256_add_ps(n, eight);
    } else {
      toLeft = _mm256_mul_ps(heard, steadyLeft);
      toRight = _mm256_mul_ps(heard, steadyRight);
    }
    _mm256_storeu_ps(left + f, _mm256_add_ps(_mm256_loadu_ps(left + f), toLeft));
    _mm256_storeu_ps(right + f, _mm256_add_ps(_mm256_loadu_ps(right + f), toRight));
    high = _mm256_add_epi32(high, highStride);
    low = _mm256_add_epi32(low, lowStride);
  }
  // A multiple of 8: of 100 frames at most 96 are done here.
  return f;
}

// GCC 12 takes the undefined vectors inside its own AVX-512 header for
// uninitialised ones once they are inlined here.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same walk as windowMonoAvx2 with 16 lanes and a window of 32 frames, which is why it may
// step up to 2 frames at a time.
template <bool Moving>
VESK_AVX512 VESK_INLINE int windowMonoAvx512(const Span& span, float* __restrict left, float* __restrict right,
                                              int frames) {
  if (incrementOf(span) > avx512WindowIncrement) return 0;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i high = _mm512_add_epi32(broadcast16(span.fractionHigh), _mm512_mullo_epi32(lanes, broadcast16(span.stepHigh)));
  __m512i low = _mm512_add_epi32(broadcast16(span.fractionLow), _mm512_mullo_epi32(lanes, broadcast16(span.stepLow)));
  const __m512i highStride = broadcast16(16 * span.stepHigh), lowStride = broadcast16(16 * span.stepLow);
  const __m512i mask = broadcast16(halfMask), one = broadcast16(1);
  const __m512 toFraction = _mm512_set1_ps(fractionScale);
  const __m512 steadyLeft = _mm512_set1_ps(span.gainLeft * span.level);
  const __m512 steadyRight = _mm512_set1_ps(span.gainRight * span.level);
  const __m512 gainLeft = _mm512_set1_ps(span.gainLeft), gainRight = _mm512_set1_ps(span.gainRight);
  const __m512 leftStep = _mm512_set1_ps(span.gainLeftStep), rightStep = _mm512_set1_ps(span.gainRightStep);
  const __m512 level = _mm512_set1_ps(span.level), levelStep = _mm512_set1_ps(span.levelStep);
  const __m512 sixteen = _mm512_set1_ps(16.0f);
  __m512 n = _mm512_cvtepi32_ps(lanes);
  int f = 0;
  for (; f + 16 <= frames; f += 16) {
    const __m512i at = _mm512_add_epi32(high, _mm512_srli_epi32(low, 16));
    const __m512i frame = _mm512_srli_epi32(at, 16);
    const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(frame)));  // lane 0's
    // Both loads have to fit: with 100 readable, first may be at most 68.
    if (first + 32 > span.readable) break;
    const __m512i index = _mm512_sub_epi32(frame, _mm512_broadcastd_epi32(_mm512_castsi512_si128(frame)));
    const __m512 t = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(at, mask)), toFraction);
    const __m512 lower = _mm512_loadu_ps(span.data + first), upper = _mm512_loadu_ps(span.data + first + 16);
    // Indices 0 to 15 pick from lower and 16 to 31 from upper, so a lane at index 15 gets its
    // second neighbour from the start of upper.
    const __m512 before = _mm512_permutex2var_ps(lower, index, upper);
    const __m512 after = _mm512_permutex2var_ps(lower, _mm512_add_epi32(index, one), upper);
    const __m512 heard = _mm512_add_ps(before, _mm512_mul_ps(_mm512_sub_ps(after, before), t));
    __m512 toLeft, toRight;
    if constexpr (Moving) {
      const __m512 scaled = _mm512_mul_ps(heard, _mm512_add_ps(level, _mm512_mul_ps(levelStep, n)));
      toLeft = _mm512_mul_ps(scaled, _mm512_add_ps(gainLeft, _mm512_mul_ps(leftStep, n)));
      toRight = _mm512_mul_ps(scaled, _mm512_add_ps(gainRight, _mm512_mul_ps(rightStep, n)));
      n = _mm512_add_ps(n, sixteen);
    } else {
      toLeft = _mm512_mul_ps(heard, steadyLeft);
      toRight = _mm512_mul_ps(heard, steadyRight);
    }
    _mm512_storeu_ps(left + f, _mm512_add_ps(_mm512_loadu_ps(left + f), toLeft));
    _mm512_storeu_ps(right + f, _mm512_add_ps(_mm512_loadu_ps(right + f), toRight));
    high = _mm512_add_epi32(high, highStride);
    low = _mm512_add_epi32(low, lowStride);
  }
  return f;
}

template <int Channels, bool Moving>
VESK_AVX2 void avx2Span(const Span& span, float* __restrict left, float* __restrict right, int frames) {
  int done = 0;
  // Stereo has no window loop; done stays 0 and mixFrames mixes the whole span.
  if constexpr (Channels == 1) done = windowMonoAvx2<Moving>(span, left, right, frames);
  mixFrames<Channels, Moving>(span, left, right, done, frames);
}

template <int Channels, bool Moving>
VESK_AVX512 void avx512Span(const Span& span, float* __restrict left, float* __restrict right, int frames) {
  int done = 0;
  if constexpr (Channels == 1) done = windowMonoAvx512<Moving>(span, left, right, frames);
  mixFrames<Channels, Moving>(span, left, right, done, frames);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

// mixLoops indexes this table with the LoopSet value, so the rows must keep the enum's order.
// Within a row come mono steady, mono moving, stereo steady and stereo moving.
constexpr MixLoops loopsOf[] = {
    {baselineSpan<1, false>, baselineSpan<1, true>, baselineSpan<2, false>, baselineSpan<2, true>},
#if VESK_MIX_X86
    {avx2Span<1, false>, avx2Span<1, true>, avx2Span<2, false>, avx2Span<2, true>},
    {avx512Span<1, false>, avx512Span<1, true>, avx512Span<2, false>, avx512Span<2, true>},
#endif
};

// Tries the widest set first and falls back to the baseline, which needs no check.
LoopSet bestSet() {
  for (LoopSet set : {LoopSet::avx512, LoopSet::avx2}) {
    if (processorRuns(set)) return set;
  }
  return LoopSet::baseline;
}

static_assert(std::size(loopSetNames) == static_cast<size_t>(LoopSet::count));
// There may be more names than rows, since a build for another processor has the baseline row
// only.
static_assert(std::size(loopSetNames) >= std::size(loopsOf));

// Chosen at first use, not by the resolver GCC writes for target clones,
// which ThreadSanitizer instruments before its own start.
std::atomic<LoopSet>& chosenSet() {
  // Initialised once, by whichever thread comes first; the language makes the others wait.
  static std::atomic<LoopSet> chosen{bestSet()};
  return chosen;
}

}  // namespace

bool processorRuns(LoopSet set) {
  switch (set) {
    case LoopSet::baseline:
      return true;
#if VESK_MIX_X86
    case LoopSet::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case LoopSet::avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f");
#endif
    // Refuses sets this build has no loops for, which keeps the index into loopsOf inside the
    // table.
    default:
      return false;
  }
}

bool useLoopSet(LoopSet set) {
  if (!processorRuns(set)) return false;
  // Reached only for a set the processor runs; a refused one leaves the former choice in force.
  // Relaxed order is enough because the loops are constants and no other data depend on the store.
  chosenSet().store(set, std::memory_order_relaxed);
  return true;
}

LoopSet loopSetInUse() { return chosenSet().load(std::memory_order_relaxed); }

const MixLoops& mixLoops() { return loopsOf[static_cast<size_t>(loopSetInUse())]; }

}  // namespace FMOD::Studio::Kit
