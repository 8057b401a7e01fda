#include "core/signal.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace Vesk {

namespace {

// The signals each target has delegates in, each signal once. Never
// destroyed: signals held by singletons are destroyed at exit after it would
// be.
std::unordered_map<const void*, std::vector<Signal*>>& signalsByTarget() {
  static auto* const signals = new std::unordered_map<const void*, std::vector<Signal*>>();
  return *signals;
}

void forgetSignal(const void* target, const Signal* signal) {
  auto& all = signalsByTarget();
  const auto found = all.find(target);
  if (found == all.end()) return;
  std::vector<Signal*>& signals = found->second;
  const auto at = std::find(signals.begin(), signals.end(), signal);
  if (at != signals.end()) {
    *at = signals.back();
    signals.pop_back();
  }
  if (signals.empty()) all.erase(found);
}

}  // namespace

Signal::~Signal() {
  for (auto it = byTarget.begin(); it != byTarget.end(); it = byTarget.equal_range(it->first).second) {
    forgetSignal(it->first, this);
  }
}

void Signal::disconnectEverywhere(const void* target) {
  auto& all = signalsByTarget();
  const auto found = all.find(target);
  if (found == all.end()) return;
  // Each disconnect takes its signal out of the list.
  const std::vector<Signal*> signals = found->second;
  for (Signal* signal : signals) signal->disconnectTarget(target);
}

void Signal::connect(std::unique_ptr<TFunctor> delegate) {
  if (!delegate) return;
  delegate->signalSlot = delegates.size();
  const void* target = delegate->getTarget();
  if (!byTarget.contains(target)) signalsByTarget()[target].push_back(this);
  byTarget.emplace(target, delegate.get());
  const TFunctor::Invocation invocation = delegate->getInvocation();
  delegates.push_back(Entry{std::move(delegate), invocation});
  if (delegates.size() == 1) refreshFront();
}

void Signal::disconnect(const TFunctor& probe) { disconnectTarget(probe.getTarget()); }

void Signal::disconnectTarget(const void* target) {
  const auto [first, last] = byTarget.equal_range(target);
  if (first == last) return;
  forgetSignal(target, this);
  if (fireDepth == 0) {
    // Outside a fire nobody walks the list, so the delegates leave holes that
    // a later compaction closes in one pass.
    for (auto it = first; it != last; ++it) {
      delegates[it->second->signalSlot].delegate.reset();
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
      removed.push_back(std::move(delegates[i].delegate));
      removedDuringFire = true;
      ++next;
      continue;
    }
    if (kept != i) place(kept, std::move(delegates[i]));
    ++kept;
  }
  delegates.resize(kept);
  refreshFront();
}

void Signal::place(std::size_t slot, Entry&& entry) {
  delegates[slot] = std::move(entry);
  delegates[slot].delegate->signalSlot = slot;
}

void Signal::refreshFront() { front = delegates.empty() ? TFunctor::Invocation() : delegates.front().invocation; }

void Signal::compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < delegates.size(); ++i) {
    if (!delegates[i].delegate) continue;
    if (kept != i) place(kept, std::move(delegates[i]));
    ++kept;
  }
  delegates.resize(kept);
  holes = 0;
  refreshFront();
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
      if (--signal.fireDepth == 0 && signal.removedDuringFire) {
        signal.removedDuringFire = false;
        signal.removed.clear();
      }
    }
  } scope(*this);
  // Copies: a delegate connected by a call may move the list.
  const TFunctor::Invocation first = front;
  first(data);
  for (std::size_t i = 1; i < delegates.size(); ++i) {
    const TFunctor::Invocation invocation = delegates[i].invocation;
    invocation(data);
  }
}

}  // namespace Vesk
