/*
 * Checks how platform clock readings become frame steps, a running time and their scaled forms.
 * The fixture moves a fake host clock by a chosen gap and calls update(), so the expected numbers
 * follow from the gaps alone. The platform driver has to be started before the time manager and is
 * shut down after it. A gap that is too long, a reset or a clock running backwards re-bases the
 * time: the step is 0 and the absolute time starts again at 1 ms.
 */
#include "services/time_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "drivers/platform_driver.h"
#include "platform/host/fake/fake_host.h"

namespace {

using Vesk::TimeManager;

// A platform driver over a fake host whose clock the test sets in whole
// milliseconds of the platform clock (the driver starts at host time 0).
class Time : public testing::Test {
 protected:
  void SetUp() override {
    Vesk::DriverPlatform::initialise();
    // The clock is set before the time manager starts, so the first step counts from 1000 ms: a
    // gap of 16 gives 16, not 1016.
    setPlatformMs(kStartMs);
    ASSERT_EQ(TimeManager::initialise(), 0);
    time = TimeManager::getSingleton();
  }
  void TearDown() override {
    TimeManager::shutdown();
    Vesk::DriverPlatform::shutdown();
  }

  // Half a millisecond past the mark, so the driver's truncation to whole
  // milliseconds never lands one below it.
  void setPlatformMs(uint64_t ms) {
    platformMs = ms;
    host.setNow((static_cast<double>(ms) + 0.5) / 1000.0);
  }
  void updateAfter(uint64_t gapMs) {
    // Gaps add up in whole milliseconds, so the half millisecond of setPlatformMs never
    // accumulates.
    setPlatformMs(platformMs + gapMs);
    time->update();
  }

  static constexpr uint64_t kStartMs = 1000;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  uint64_t platformMs = 0;
  TimeManager* time = nullptr;
};

TEST_F(Time, StepsUpTo500MsPassAndLongerOnesReBase) {
  struct Step { uint64_t gapMs; uint32_t stepMs; float step; float running; };
  // In milliseconds the running time goes 16, 32, 532; the gap of 501 is one over the limit and
  // sets it to 1; then 17, still 17 after a gap of 0, and 1 again after a minute.
  const Step steps[] = {
      {16, 16, 0.016f, 0.016f}, {16, 16, 0.016f, 0.032f}, {500, 500, 0.5f, 0.532f},
      {501, 0, 0.0f, 0.001f},   {16, 16, 0.016f, 0.017f}, {0, 0, 0.0f, 0.017f},
      {60000, 0, 0.0f, 0.001f},
  };
  int frame = 0;
  for (const Step& s : steps) {
    updateAfter(s.gapMs);
    EXPECT_EQ(time->getAbsoluteFrameTimeInMilliseconds(), s.stepMs) << "frame " << frame;
    EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), s.step) << "frame " << frame;
    EXPECT_EQ(time->getAbsoluteTimeInSeconds(), s.running) << "frame " << frame;
    ++frame;
  }
}

TEST_F(Time, ResetReBasesAtTheNextUpdateWhateverTheGap) {
  updateAfter(16);
  updateAfter(16);
  time->reset();
  // A gap of 16 ms would pass on its own, so the zero step here comes from the reset.
  updateAfter(16);
  EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), 0.0f);
  EXPECT_EQ(time->getAbsoluteTimeInSeconds(), 0.001f);
  updateAfter(16);
  EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), 0.016f) << "only one update re-bases";
  EXPECT_EQ(time->getAbsoluteTimeInSeconds(), 0.017f);
}

TEST_F(Time, SkipSecondsLengthensTheNextStepOrReBases) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float skip; float step; float running; };
  // A skip of 0.2 s adds 200 ms to the 16 ms gap: the step is 216 and the running time 1 + 15 +
  // 216 = 232 ms. With 0.484 s the step is exactly 500, the longest allowed.
  const Case cases[] = {
      {0.2f, 0.216f, 0.232f}, {0.484f, 0.5f, 0.516f},  // up to 500 ms passes
      {2.0f, 0.0f, 0.001f},
      {1e30f, 0.0f, 0.001f}, {inf, 0.0f, 0.001f},  // clamped, must not wrap into a small step
      {-1.0f, 0.016f, 0.032f}, {NAN, 0.016f, 0.032f},  // no skip
  };
  for (const Case& c : cases) {
    time->reset();
    updateAfter(16);  // running time 0.001 s
    updateAfter(15);  // a 15 ms frame: running 0.016 s
    time->skipSeconds(c.skip);
    updateAfter(16);
    EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), c.step) << "skip " << c.skip;
    EXPECT_EQ(time->getAbsoluteTimeInSeconds(), c.running) << "skip " << c.skip;
  }
}

TEST_F(Time, ScaleAppliesToTheScaledGettersOnly) {
  updateAfter(100);
  updateAfter(40);
  struct Case { float scale; float time; float frame; uint32_t timeMs; uint32_t frameMs; };
  const Case cases[] = {
      {1.0f, 0.14f, 0.04f, 140, 40},   {0.5f, 0.07f, 0.02f, 70, 20},
      {0.0f, 0.0f, 0.0f, 0, 0},        {-2.0f, -0.28f, -0.08f, 0, 0},  // negatives clamp in ms
      {3.0f, 0.42f, 0.12f, 420, 120},
  };
  for (const Case& c : cases) {
    // No update() runs between the cases, so the getters must apply the scale when read: the same
    // 140 ms gives 70 at 0.5 and 420 at 3.
    time->setTimeScale(c.scale);
    EXPECT_EQ(time->getTimeScale(), c.scale);
    EXPECT_FLOAT_EQ(time->getTimeInSeconds(), c.time) << "scale " << c.scale;
    EXPECT_FLOAT_EQ(time->getFrameTimeInSeconds(), c.frame) << "scale " << c.scale;
    EXPECT_EQ(time->getTimeInMilliseconds(), c.timeMs) << "scale " << c.scale;
    EXPECT_EQ(time->getFrameTimeInMilliseconds(), c.frameMs) << "scale " << c.scale;
    EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), 0.04f) << "scale " << c.scale;
    EXPECT_EQ(time->getAbsoluteFrameTimeInMilliseconds(), 40u) << "scale " << c.scale;
  }
  time->setTimeScale(NAN);
  EXPECT_EQ(time->getTimeInMilliseconds(), 0u);
}

TEST_F(Time, RunningTimeCountsFromStartUpThroughReBasesAndScale) {
  updateAfter(300);
  time->setTimeScale(0.25f);
  updateAfter(700);  // re-bases
  time->reset();
  updateAfter(250);
  // The gap of 700 and the reset each re-base, so this is back at 1 ms, while the running time
  // below keeps 300 + 700 + 250 = 1250 ms, unscaled.
  EXPECT_EQ(time->getAbsoluteTimeInSeconds(), 0.001f);
  EXPECT_EQ(time->getRunningTimeInSeconds(), 1.25f);
}

TEST_F(Time, StepsSpanTheWrapOfThePlatformClock) {
  // Start 20 ms before the 32-bit millisecond clock wraps.
  setPlatformMs((uint64_t{1} << 32) - 20);
  // Starting again takes the new clock value as the base; otherwise the jump from 1000 ms would
  // itself re-base.
  ASSERT_EQ(TimeManager::initialise(), 0);
  time = TimeManager::getSingleton();
  updateAfter(16);
  updateAfter(16);  // the platform clock now reads 12
  EXPECT_EQ(time->getAbsoluteFrameTimeInMilliseconds(), 16u);
  EXPECT_EQ(time->getAbsoluteTimeInSeconds(), 0.032f);
  EXPECT_EQ(time->getRunningTimeInSeconds(), 0.032f);
}

TEST_F(Time, AClockThatRunsBackwardsReBases) {
  updateAfter(100);
  // The clock reads 1100 and then 1050.
  setPlatformMs(platformMs - 50);
  time->update();
  EXPECT_EQ(time->getAbsoluteFrameTimeInSeconds(), 0.0f);
  EXPECT_EQ(time->getAbsoluteTimeInSeconds(), 0.001f);
}

TEST(TimeWithoutPlatform, InitialiseFails) {
  // This test has no fixture, so it makes sure itself that no platform driver is running.
  Vesk::DriverPlatform::shutdown();
  EXPECT_EQ(TimeManager::initialise(), 10);
  EXPECT_EQ(TimeManager::getSingleton(), nullptr);
}

}  // namespace
