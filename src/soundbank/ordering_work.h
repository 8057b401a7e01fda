// The steps that keeping property lists and model arrays in order costs
// (comparisons, list steps, items moved aside), counted per thread. Reading n
// records in any order takes about n log n of them; the tests hold the readers
// to that on hostile orders without timing anything.
#pragma once

#include <cstdint>

namespace Vesk::SoundBank {

inline thread_local uint64_t orderingSteps = 0;

inline void countOrderingSteps(uint64_t steps = 1) { orderingSteps += steps; }

}  // namespace Vesk::SoundBank
