// The ordered list of delegates connected to one event name. A fire calls the
// delegates by index and re-reads the count after every call, so a delegate
// connected during the fire runs in it, and removing the delegate at the
// current position skips the one that moves into its place. Delegates removed
// while the signal is firing leave the list at once but are freed only when
// the outermost fire of this signal returns, so no running delegate is ever
// freed under its own call. Delegates are found by target through an index,
// and removals outside a fire leave holes closed in one pass later, so
// dropping every delegate of a long list costs time in proportion to its
// length. Each entry keeps the delegate's invocation beside its pointer, and
// the signal a copy of the first one, so a fire reads no delegate, and a fire
// of one delegate reads nothing beyond the signal's first cache line (what a
// fire reads is laid out there). Every signal a target has delegates in is
// known by target, so one call takes the target out of all of them. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/functor.h"

namespace Vesk {

class alignas(64) Signal {
 public:
  Signal() = default;
  ~Signal();
  // Connections hold the signal's address: it never moves or copies.
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Appends the delegate; the signal owns it from now on. Null is ignored.
  void connect(std::unique_ptr<TFunctor> delegate);
  // Removes every delegate whose target is the probe's; the others keep their
  // order.
  void disconnect(const TFunctor& probe);
  // Calls every delegate with data, in order.
  void fire(void* data);
  // Removes the target's delegates from every signal, as a disconnect of each
  // would: for an object that must stop listening at once while its memory
  // stays (a destroyed entity's components during a dispatch). The target's
  // own connections still name their signals and later disconnect nothing.
  static void disconnectEverywhere(const void* target);

  std::size_t size() const { return delegates.size() - holes; }

 private:
  struct Entry {
    std::unique_ptr<TFunctor> delegate;  // null: a hole
    TFunctor::Invocation invocation;
  };

  void disconnectTarget(const void* target);
  // Closes the holes, keeping the order.
  void compact();
  // Moves the entry to the slot and tells its delegate.
  void place(std::size_t slot, Entry&& entry);
  // Copies the first entry's invocation into front.
  void refreshFront();

  // delegates[0]'s invocation while the list has no holes.
  TFunctor::Invocation front;
  // In connection order; holes never while firing.
  std::vector<Entry> delegates;
  uint32_t holes = 0;
  int16_t fireDepth = 0;
  bool removedDuringFire = false;
  // Delegates removed during a fire, freed when fireDepth returns to 0.
  std::vector<std::unique_ptr<TFunctor>> removed;
  // The delegates in the list by target.
  std::unordered_multimap<const void*, TFunctor*> byTarget;
  // Scratch of disconnect during a fire.
  std::vector<std::size_t> removalSlots;
};

}  // namespace Vesk
