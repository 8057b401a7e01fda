/*
 * Checks that work posted to the queue, even from another thread, runs only inside drain, in
 * posting order and on the draining thread.
 */
#include "platform/host/main_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Vesk::Platform::MainQueue;

TEST(MainQueueTest, DrainRunsPostedWorkInOrderOnTheDrainingThread) {
  MainQueue queue;
  std::vector<int> order;
  std::thread::id ranOn;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) queue.post([&order, i] { order.push_back(i); });
    queue.post([&ranOn] { ranOn = std::this_thread::get_id(); });
  });
  poster.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the drain
  EXPECT_EQ(queue.drain(), 4);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(queue.empty());
}

TEST(MainQueueTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
  MainQueue queue;
  std::string trace;
  queue.post([&] {
    trace += "a";
    // This inner post happens while the first drain is still running, so that drain returns 1 and
    // leaves "b" to the second; the third finds nothing.
    queue.post([&] { trace += "b"; });
  });
  EXPECT_EQ(queue.drain(), 1);
  EXPECT_EQ(trace, "a");
  EXPECT_EQ(queue.drain(), 1);
  EXPECT_EQ(trace, "ab");
  EXPECT_EQ(queue.drain(), 0);
}

}  // namespace
