#include "platform/host/main_queue.h"

#include <utility>

namespace Vesk::Platform {

void MainQueue::post(std::function<void()> work) {
  const std::lock_guard<std::mutex> lock(mutex);
  pending.push_back(std::move(work));
}

int MainQueue::drain() {
  // Most frames have nothing to run; an empty deque would still allocate.
  if (empty()) return 0;
  std::deque<std::function<void()>> batch;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    batch.swap(pending);
  }
  int ran = 0;
  for (auto& work : batch) {
    if (work) work();
    ++ran;
  }
  return ran;
}

bool MainQueue::empty() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return pending.empty();
}

MainQueue& mainQueue() {
  static MainQueue queue;
  return queue;
}

}  // namespace Vesk::Platform
