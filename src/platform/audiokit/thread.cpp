/*
 * Starts named threads and counts semaphore signals, turning a failed thread start into a result
 * code. The name is copied into the new thread's own storage before the body runs, so
 * currentName() needs no lock.
 */
#include "platform/audiokit/thread.h"

#include <pthread.h>

#include <system_error>

namespace FMOD {

namespace {

thread_local std::string currentThreadName;

}  // namespace

Thread::~Thread() { join(); }

FMOD_RESULT Thread::start(const std::string& name, FMOD_THREAD_TYPE type, std::function<void()> body) {
  if (thread_.joinable()) return FMOD_ERR_INTERNAL;
  name_ = name;
  type_ = type;
  try {
    thread_ = std::thread([name, run = std::move(body)] {
      currentThreadName = name;
      // The system keeps at most 15 characters of a thread's name.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      run();
    });
  } catch (const std::system_error&) {
    return FMOD_ERR_INTERNAL;
  }
  return FMOD_OK;
}

FMOD_RESULT Thread::join() {
  if (!thread_.joinable()) return FMOD_OK;
  // A body cannot wait for its own end, so a join from inside it is refused.
  if (thread_.get_id() == std::this_thread::get_id()) return FMOD_ERR_INTERNAL;
  thread_.join();
  return FMOD_OK;
}

const std::string& Thread::currentName() { return currentThreadName; }

FMOD_RESULT Semaphore::signal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  available_.notify_one();
  return FMOD_OK;
}

FMOD_RESULT Semaphore::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Testing the count under the lock keeps a signal sent before the wait and ignores spurious
  // wakeups.
  available_.wait(lock, [&] { return count_ > 0; });
  --count_;
  return FMOD_OK;
}

}  // namespace FMOD
