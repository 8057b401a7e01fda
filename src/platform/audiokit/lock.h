// The kit's lock: a recursive critical section and its scoped holder, used by
// the kit's caches that several of its threads reach.
#pragma once

#include <mutex>

namespace FMOD {

class CriticalSection {
 public:
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CriticalSection& section) : section_(section) { section_.enter(); }
  ~ScopedCriticalSection() { section_.leave(); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace FMOD
