/*
 * Runs borrowed jobs in turn on one thread, started by the first add. The mutex guards the job
 * list, the busy job and the stop flag, but is free while a job works. A sleeping thread waits on
 * an atomic counter, which wake moves without the mutex.
 */
#include "platform/audiokit/stream_thread.h"

#include <algorithm>
#include <new>

namespace FMOD {

FMOD_RESULT StreamThread::add(StreamJob* job) {
  std::lock_guard<std::mutex> held(mutex_);
  if (stopping_) return FMOD_ERR_INTERNAL;
  if (!thread_.started()) {
    if (FMOD_RESULT r = thread_.start(kThreadName, FMOD_THREAD_TYPE_STREAM, [this] { run(); }); r != FMOD_OK) return r;
  }
  try {
    jobs_.push_back(job);
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  wake();
  return FMOD_OK;
}

void StreamThread::remove(StreamJob* job) {
  std::unique_lock<std::mutex> held(mutex_);
  // Only the job being worked on holds this up; called from that job's own work() it would wait
  // forever.
  idle_.wait(held, [&] { return busy_ != job; });
  jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
}

void StreamThread::wake() {
  wakeups_.fetch_add(1, std::memory_order_release);
  wakeups_.notify_one();
}

void StreamThread::stop() {
  {
    std::lock_guard<std::mutex> held(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
}

void StreamThread::addFramesHeld(int64_t frames) {
  const int64_t now = framesHeld_.fetch_add(frames, std::memory_order_relaxed) + frames;
  int64_t most = mostFramesHeld_.load(std::memory_order_relaxed);
  // A failed exchange reloads most, so the loop ends once a peak at least as high as now is
  // stored.
  while (now > most && !mostFramesHeld_.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
  }
}

void StreamThread::run() {
  for (size_t next = 0;;) {
    // Read before the jobs are asked, so that a wake meanwhile is not lost.
    const uint32_t seen = wakeups_.load(std::memory_order_acquire);
    bool worked = false;
    // Each job in turn, one piece of work each, the lock left while it works.
    for (size_t asked = 0;; ++asked) {
      StreamJob* job = nullptr;
      {
        std::lock_guard<std::mutex> held(mutex_);
        if (stopping_) return;
        if (asked >= jobs_.size()) break;
        // next outlives a pass, so it can lie past the end after a full round or a removal.
        if (next >= jobs_.size()) next = 0;
        job = jobs_[next++];
        busy_ = job;
      }
      worked = job->work() || worked;
      {
        std::lock_guard<std::mutex> held(mutex_);
        busy_ = nullptr;
      }
      idle_.notify_all();
    }
    if (!worked) wakeups_.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace FMOD
