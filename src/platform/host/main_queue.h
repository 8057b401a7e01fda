// Work handed to the main thread. Threads that finish a request (the HTTPS
// transport, a device account store) post their completion here; the frame
// loop drains the queue once a tick on the main thread, so completions touch
// the engine only there. post() may be called from any thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace Vesk::Platform {

class MainQueue {
 public:
  void post(std::function<void()> work);

  // Runs the work posted before this call, oldest first, on the caller's
  // thread; work posted while draining waits for the next drain. Returns how
  // many items ran.
  int drain();

  bool empty() const;

 private:
  mutable std::mutex mutex;
  std::deque<std::function<void()>> pending;
};

// The process's main-thread queue, which the frame loop drains. Lives until
// the process ends.
MainQueue& mainQueue();

}  // namespace Vesk::Platform
