// The record passed with every event: four 64-bit words whose layout each
// event name fixes (see event_words.h for the encodings). Questions
// ("onGet..." names) are answered by writing the value into data1 and
// PARAM_GIVEN into data2; the asker zeroes the record first and trusts data1
// only when the marker is there.
//
// A word that carries an address is set through setPointer (or answer with a
// pointer), which marks it with the pointee's type and the word's value. A
// reader asks for the address with pointer<T>(), which gives null unless the
// word still holds what was marked for T: a number a script wrote into the
// word is never taken for an address. A word that is neither 0 nor a T is
// logged as a warning naming the event.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/event_words.h"

namespace Vesk {

inline constexpr uint64_t PARAM_GIVEN = 0xbaabb00bbaabb00bULL;

// One address per type, whatever its cv-qualifiers.
template <typename T>
inline constexpr char eventWordTypeOf = 0;
template <typename T>
constexpr const void* eventWordType() {
  return &eventWordTypeOf<std::remove_cv_t<T>>;
}

struct Event {
  enum Word { DATA1 = 0, DATA2 = 1, DATA3 = 2 };

  uint64_t data1 = 0;
  uint64_t data2 = 0;
  uint64_t data3 = 0;
  // Listeners that took the event may add 1; the signal machinery never
  // touches it.
  uint64_t numRecipients = 0;

  // The type of what each data word points at, and the word it was set to.
  struct Mark {
    const void* type = nullptr;
    uint64_t word = 0;
  };
  Mark marks[3] = {};
  // The event's name while the event manager fires the record; empty
  // otherwise. Borrowed from the emitter.
  std::string_view name = {};
  // Fires of this record in progress (the event manager counts them); the
  // record must outlive them.
  int firing = 0;

  uint64_t& at(Word w) { return w == DATA1 ? data1 : w == DATA2 ? data2 : data3; }
  uint64_t at(Word w) const { return w == DATA1 ? data1 : w == DATA2 ? data2 : data3; }

  template <typename T>
  void setPointer(Word w, T* pointer) {
    at(w) = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    marks[w] = {eventWordType<T>(), at(w)};
  }

  // The address in word w when it was set for a T and still holds it; else
  // null, with a warning unless the word is 0.
  template <typename T>
  T* pointer(Word w) const {
    const Mark& mark = marks[w];
    if (mark.type != eventWordType<T>() || mark.word != at(w)) {
      if (at(w) != 0) warnWrongKind(w);
      return nullptr;
    }
    return reinterpret_cast<T*>(static_cast<uintptr_t>(at(w)));
  }

  // The type word w was marked with while it still holds that value; null
  // for a number.
  const void* markedType(Word w) const {
    return marks[w].word == at(w) ? marks[w].type : nullptr;
  }

  void answer(uint64_t value) {
    data1 = value;
    data2 = PARAM_GIVEN;
  }
  template <typename T>
  void answer(T* pointer) {
    setPointer(DATA1, pointer);
    data2 = PARAM_GIVEN;
  }
  bool isAnswered() const { return data2 == PARAM_GIVEN; }

  // The answered address of a T; null when unanswered or answered otherwise.
  template <typename T>
  T* answered() const {
    return isAnswered() ? pointer<T>(DATA1) : nullptr;
  }

 private:
  void warnWrongKind(Word w) const;
};

}  // namespace Vesk
