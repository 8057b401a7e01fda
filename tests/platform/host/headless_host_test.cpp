#include "platform/host/headless_host.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/numeric.h"

namespace {

using Vesk::Platform::HeadlessHost;

TEST(HeadlessHost, ClockStandsStillBetweenFrames) {
  HeadlessHost host({"data", "documents"});
  EXPECT_EQ(host.now(), 0.0);
  EXPECT_EQ(host.now(), 0.0);
  host.advanceFrame();
  EXPECT_EQ(host.now(), 1.0 / 60.0);
  EXPECT_EQ(host.now(), 1.0 / 60.0);
}

// Whole milliseconds of the virtual clock (truncated, as the platform driver
// counts them) step by 16 or 17, and every 60th frame lands on a whole second,
// however long the run.
TEST(HeadlessHost, FramesStepSixteenOrSeventeenMilliseconds) {
  HeadlessHost host({"data", "documents"});
  int64_t previous = 0;
  for (int frame = 1; frame <= 60 * 600; ++frame) {
    host.advanceFrame();
    const auto ms = Vesk::truncateClamped<int64_t>(host.now() * 1000.0);
    const int64_t step = ms - previous;
    ASSERT_TRUE(step == 16 || step == 17) << "frame " << frame << " step " << step;
    if (frame % 60 == 0) {
      ASSERT_EQ(host.now(), frame / 60) << "frame " << frame;
    }
    previous = ms;
  }
}

TEST(HeadlessHost, SharesTheSystemHostRest) {
  HeadlessHost host({"bundle", "documents"});
  EXPECT_EQ(host.bundleFolder(), "bundle");
  EXPECT_EQ(host.documentsFolder(), "documents");
  testing::internal::CaptureStdout();
  host.showAlert("hi");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.notices().size(), 1u);
}

}  // namespace
