#include "engine/signal.h"

#include <utility>

namespace Vesk {

void Signal::connect(std::unique_ptr<TFunctor> delegate) {
  if (delegate) delegates.push_back(std::move(delegate));
}

void Signal::disconnect(const TFunctor& probe) {
  const void* target = probe.getTarget();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < delegates.size(); ++i) {
    if (delegates[i]->getTarget() == target) {
      if (fireDepth > 0) removedDuringFire.push_back(std::move(delegates[i]));
      continue;
    }
    if (kept != i) delegates[kept] = std::move(delegates[i]);
    ++kept;
  }
  delegates.resize(kept);  // frees the removed ones unless a fire keeps them
}

void Signal::fire(void* data) {
  if (delegates.empty()) return;
  // Unwinds the depth even if a delegate throws, so removed delegates are
  // still freed.
  struct FireScope {
    Signal& signal;
    explicit FireScope(Signal& s) : signal(s) { ++signal.fireDepth; }
    ~FireScope() {
      if (--signal.fireDepth == 0) signal.removedDuringFire.clear();
    }
  } scope(*this);
  for (std::size_t i = 0; i < delegates.size(); ++i) {
    delegates[i]->call(data);
  }
}

}  // namespace Vesk
