// The kit's threads and semaphores. A kit thread has a name and a thread
// type whose attributes (stack size, priority, affinity) are the kit's
// defaults; the name is visible to the code it runs. The kit's recursive
// mutex is FMOD::CriticalSection (lock.h).
#pragma once

#include "platform/audiokit/result.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace FMOD {

enum FMOD_THREAD_TYPE : int {
  FMOD_THREAD_TYPE_MIXER = 0,
  FMOD_THREAD_TYPE_FEEDER = 1,
  FMOD_THREAD_TYPE_STREAM = 2,
  FMOD_THREAD_TYPE_FILE = 3,
  FMOD_THREAD_TYPE_NONBLOCKING = 4,
  FMOD_THREAD_TYPE_RECORD = 5,
  FMOD_THREAD_TYPE_GEOMETRY = 6,
  FMOD_THREAD_TYPE_PROFILER = 7,
  FMOD_THREAD_TYPE_STUDIO_UPDATE = 8,
  FMOD_THREAD_TYPE_STUDIO_LOAD_BANK = 9,
  FMOD_THREAD_TYPE_STUDIO_LOAD_SAMPLE = 10,
};

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Joins a thread that was started and not joined.
  ~Thread();

  // Runs body on a new thread; 28 when this one already runs or cannot start.
  FMOD_RESULT start(const std::string& name, FMOD_THREAD_TYPE type, std::function<void()> body);
  // Waits for the body to return; 0 also when the thread never started.
  FMOD_RESULT join();
  bool started() const { return thread_.joinable(); }
  const std::string& name() const { return name_; }
  FMOD_THREAD_TYPE type() const { return type_; }

  // The kit name of the calling thread; empty on threads the kit did not start.
  static const std::string& currentName();

 private:
  std::thread thread_;
  std::string name_;
  FMOD_THREAD_TYPE type_ = FMOD_THREAD_TYPE_MIXER;
};

// A counting semaphore: each signal lets one wait through.
class Semaphore {
 public:
  FMOD_RESULT signal();
  FMOD_RESULT wait();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  unsigned long count_ = 0;
};

}  // namespace FMOD
