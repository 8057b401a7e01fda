// The ordered list of delegates connected to one event name. A fire calls the
// delegates by index and re-reads the count after every call, so a delegate
// connected during the fire runs in it, and removing the delegate at the
// current position skips the one that moves into its place. Delegates removed
// while the signal is firing leave the list at once but are freed only when
// the outermost fire of this signal returns, so no running delegate is ever
// freed under its own call. Delegates are found by target through an index,
// and removals outside a fire leave holes closed in one pass later, so
// dropping every delegate of a long list costs time in proportion to its
// length. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/functor.h"

namespace Vesk {

class Signal {
 public:
  Signal() = default;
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

  std::size_t size() const { return delegates.size() - holes; }

 private:
  // Closes the holes, keeping the order.
  void compact();

  // In connection order; null entries are holes (never while firing).
  std::vector<std::unique_ptr<TFunctor>> delegates;
  std::size_t holes = 0;
  // The delegates in the list by target.
  std::unordered_multimap<const void*, TFunctor*> byTarget;
  // Scratch of disconnect during a fire.
  std::vector<std::size_t> removalSlots;
  // Delegates removed during a fire, freed when fireDepth returns to 0.
  std::vector<std::unique_ptr<TFunctor>> removedDuringFire;
  int fireDepth = 0;
};

}  // namespace Vesk
