// The record passed with every event: four untyped 64-bit words whose layout
// each event name fixes (see event_words.h for the encodings). Questions
// ("onGet..." names) are answered by writing the value into data1 and
// PARAM_GIVEN into data2; the asker zeroes the record first and trusts data1
// only when the marker is there.
#pragma once

#include <cstdint>

namespace Vesk {

inline constexpr uint64_t PARAM_GIVEN = 0xbaabb00bbaabb00bULL;

struct Event {
  uint64_t data1 = 0;
  uint64_t data2 = 0;
  uint64_t data3 = 0;
  // Listeners that took the event may add 1; the signal machinery never
  // touches it.
  uint64_t numRecipients = 0;

  void answer(uint64_t value) {
    data1 = value;
    data2 = PARAM_GIVEN;
  }
  bool isAnswered() const { return data2 == PARAM_GIVEN; }
};

static_assert(sizeof(Event) == 32, "scripts and emitters rely on four 64-bit words");

}  // namespace Vesk
