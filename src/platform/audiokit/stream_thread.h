// The kit's stream thread ("FMOD stream thread"): it opens the streams made
// with FMOD_NONBLOCKING and keeps the buffers of playing streams filled a
// little ahead of the mixer (stream.h). Its work comes as jobs, each done a piece at a
// time in turn; it sleeps while none has anything to do and wakes when told
// (a buffer has room, a stream starts), which the mixer thread may do
// without a lock or an allocation. One per core system, started with its
// first job and ended with the system. Also keeps the system's count of the
// frames its stream buffers hold.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audiokit/result.h"
#include "platform/audiokit/thread.h"

namespace FMOD {

class StreamJob {
 public:
  virtual ~StreamJob() = default;
  // One piece of work (an open, a stretch of decoding) on the stream thread;
  // false when there was nothing to do.
  virtual bool work() = 0;
};

class StreamThread {
 public:
  static constexpr const char* kThreadName = "FMOD stream thread";

  StreamThread() = default;
  StreamThread(const StreamThread&) = delete;
  StreamThread& operator=(const StreamThread&) = delete;
  ~StreamThread() { stop(); }

  // The job (borrowed until remove) is worked on from now on; the thread
  // starts with the first one. 28 when the thread cannot start, 38 without
  // memory; the job is not taken then.
  FMOD_RESULT add(StreamJob* job);
  // Waits while the thread works on the job, then forgets it.
  void remove(StreamJob* job);
  // Something a job waits for has changed.
  void wake();
  // Ends the thread; jobs left are not worked on again.
  void stop();

  // Frames the system's stream buffers hold (StreamBuffer), now and at most at once.
  void addFramesHeld(int64_t frames);
  int64_t framesHeld() const { return framesHeld_.load(std::memory_order_relaxed); }
  int64_t mostFramesHeld() const { return mostFramesHeld_.load(std::memory_order_relaxed); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable idle_;  // a job is no longer worked on
  std::vector<StreamJob*> jobs_;  // under mutex_
  StreamJob* busy_ = nullptr;     // under mutex_
  bool stopping_ = false;         // under mutex_
  std::atomic<uint32_t> wakeups_{0};
  Thread thread_;
  std::atomic<int64_t> framesHeld_{0};
  std::atomic<int64_t> mostFramesHeld_{0};
};

}  // namespace FMOD
