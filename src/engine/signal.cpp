#include "engine/signal.h"

#include <algorithm>
#include <utility>

namespace Vesk {

void Signal::connect(std::unique_ptr<TFunctor> delegate) {
  if (!delegate) return;
  delegate->signalSlot = delegates.size();
  byTarget.emplace(delegate->getTarget(), delegate.get());
  delegates.push_back(std::move(delegate));
}

void Signal::disconnect(const TFunctor& probe) {
  const auto [first, last] = byTarget.equal_range(probe.getTarget());
  if (first == last) return;
  if (fireDepth == 0) {
    // Outside a fire nobody walks the list, so the delegates leave holes that
    // a later compaction closes in one pass.
    for (auto it = first; it != last; ++it) {
      delegates[it->second->signalSlot].reset();
      ++holes;
    }
    byTarget.erase(first, last);
    if (holes > delegates.size() / 2) compact();
    return;
  }
  // During a fire the delegates behind a removed one move down at once, as
  // the running loop expects; the removed ones are kept until it ends.
  std::vector<std::size_t>& slots = removalSlots;
  slots.clear();
  for (auto it = first; it != last; ++it) slots.push_back(it->second->signalSlot);
  byTarget.erase(first, last);
  std::sort(slots.begin(), slots.end());
  std::size_t kept = slots.front();
  std::size_t next = 0;
  for (std::size_t i = slots.front(); i < delegates.size(); ++i) {
    if (next < slots.size() && slots[next] == i) {
      removedDuringFire.push_back(std::move(delegates[i]));
      ++next;
      continue;
    }
    if (kept != i) {
      delegates[kept] = std::move(delegates[i]);
      delegates[kept]->signalSlot = kept;
    }
    ++kept;
  }
  delegates.resize(kept);
}

void Signal::compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < delegates.size(); ++i) {
    if (!delegates[i]) continue;
    if (kept != i) {
      delegates[kept] = std::move(delegates[i]);
      delegates[kept]->signalSlot = kept;
    }
    ++kept;
  }
  delegates.resize(kept);
  holes = 0;
}

void Signal::fire(void* data) {
  if (holes != 0) compact();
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
