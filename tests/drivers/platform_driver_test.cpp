/*
 * Checks the platform driver against a fake host whose clock, keyboard, language and recorded
 * calls the tests control. The fixture sets the clock before it starts the driver, because the
 * driver counts milliseconds from its start; a test then moves the clock or changes the host's
 * state, calls the driver and compares the result or the calls that reached the host. The last
 * test uses the headless host instead, to see the same millisecond counter advance frame by frame.
 * The driver is a singleton, so each test shuts it down again while its host is still installed.
 */
#include "drivers/platform_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/fake/fake_host.h"
#include "platform/host/headless_host.h"

namespace {

using Vesk::DriverPlatform;
using Vesk::Platform::FakeHost;
using Vesk::Platform::ScopedHost;

class PlatformDriverTest : public testing::Test {
 protected:
  // The fake clock stands at 100 s when the driver starts.
  void SetUp() override {
    // Must come before initialise(), which takes the current time as its start; tests then set the
    // clock to 100.0 plus the elapsed time they want.
    fake.setNow(100.0);
    testing::internal::CaptureStdout();
    code = DriverPlatform::initialise();
    // Pushes out whatever stdio still buffers, so the captured log is complete.
    std::fflush(stdout);
    initialiseLog = testing::internal::GetCapturedStdout();
  }
  void TearDown() override { DriverPlatform::shutdown(); }

  DriverPlatform& driver() { return *DriverPlatform::getSingleton(); }

  FakeHost fake;
  ScopedHost installed{fake};
  // Starts at -1 so that it cannot be mistaken for the 0 of a successful initialise().
  int32_t code = -1;
  std::string initialiseLog;
};

TEST_F(PlatformDriverTest, InitialisePublishesAndLogs) {
  EXPECT_EQ(code, 0);
  ASSERT_NE(DriverPlatform::getSingleton(), nullptr);
  EXPECT_EQ(initialiseLog, "Debug: Vesk::DriverPlatform::initialise() OK!\n");
}

TEST_F(PlatformDriverTest, MillisecondsAreNeverZeroRightAfterStart) {
  // Two readings in the same millisecond as the start: the start moves back by
  // the single-precision 0.001 s, so both read 1.
  EXPECT_EQ(driver().getMilliseconds(), 1u);
  // The second reading shows that the start moves only once: a reading that is not zero leaves it
  // alone.
  EXPECT_EQ(driver().getMilliseconds(), 1u);
  // Later readings count from the moved start: 0.0105 s + 0.001 s is 11.5 ms.
  fake.advance(0.0105);
  // 11.5 ms is truncated to 11.
  EXPECT_EQ(driver().getMilliseconds(), 11u);
}

TEST_F(PlatformDriverTest, MillisecondsTruncateAndWrapModulo2To32) {
  struct Case { double elapsed; uint32_t expected; };
  // Past 2^32 ms the count wraps: 4294967500 - 4294967296 = 204. The last case, 4294967295.5 ms,
  // truncates to the largest 32-bit value. No case lands on 0, so the start stays at 100 s
  // throughout.
  const Case cases[] = {
      {0.25, 250u},
      {1.0009, 1000u},          // truncated, not rounded
      {4294967.5, 204u},        // 2^32 + 204 ms
      {8589935.0, 408u},        // 2 * 2^32 + 408 ms
      {4294967.2955, 4294967295u},
  };
  for (const Case& c : cases) {
    fake.setNow(100.0 + c.elapsed);
    EXPECT_EQ(driver().getMilliseconds(), c.expected) << "elapsed " << c.elapsed;
  }
}

TEST_F(PlatformDriverTest, MillisecondsLandingOnTheWrapReadOneInstead) {
  fake.setNow(100.0 + 4294967.2965);  // 2^32 + 0.5 ms: 0 after the wrap
  EXPECT_EQ(driver().getMilliseconds(), 1u);
  fake.advance(0.0105);
  // Counting goes on from the 1 that replaced the zero, so 10.5 ms later it reads 11.
  EXPECT_EQ(driver().getMilliseconds(), 11u);
}

TEST_F(PlatformDriverTest, ClockGoingBackwardsStillNeverReadsZero) {
  // 50 s lies before the start at 100 s, so the elapsed time is negative.
  fake.setNow(50.0);
  EXPECT_EQ(driver().getMilliseconds(), 1u);
}

TEST_F(PlatformDriverTest, StatusBarMaskTable) {
  struct Case { float rotation; bool flipped; int mask; };
  // Only a rotation of exactly zero, of either sign, gives 2 or 4; anything else, even 1e-30,
  // gives 16 or 8. The flipped state chooses within each pair.
  const Case cases[] = {
      {0.0f, false, 2}, {0.0f, true, 4},  {-0.0f, false, 2}, {-0.0f, true, 4},
      {90.0f, false, 16}, {90.0f, true, 8}, {1e-30f, false, 16}, {-180.0f, true, 8},
  };
  for (const Case& c : cases) {
    fake.clearRecords();
    driver().setScreenFlipped(c.flipped);
    driver().setStatusBarOrientation(c.rotation);
    // Comparing the whole list also shows that setScreenFlipped() sends no orientation of its own.
    EXPECT_EQ(fake.statusBarOrientations(), std::vector<int>{c.mask})
        << "rotation " << c.rotation << " flipped " << c.flipped;
  }
}

TEST_F(PlatformDriverTest, StatusBarOrientationWithKeyboardShownSendsNothing) {
  fake.setKeyboardShown(true);
  driver().setStatusBarOrientation(90.0f);
  driver().setStatusBarOrientation(0.0f);
  // Tried with a zero and a non-zero rotation, so neither branch reaches the host while the
  // keyboard is up.
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(PlatformDriverTest, RotateViewPicksStatusBarOrientation) {
  struct Case { float degrees; int orientation; };
  // Exactly 180 gives 3; 179.9 and -180 both fall to 4, so there is no tolerance and no wrapping
  // of the angle.
  const Case cases[] = {{180.0f, 3}, {179.9f, 4}, {0.0f, 4}, {-180.0f, 4}};
  for (const Case& c : cases) {
    fake.clearRecords();
    driver().rotateView(c.degrees);
    ASSERT_EQ(fake.rotations().size(), 1u);
    EXPECT_EQ(fake.rotations()[0].degrees, c.degrees);
    EXPECT_EQ(fake.rotations()[0].statusBarOrientation, c.orientation) << "degrees " << c.degrees;
    EXPECT_EQ(fake.duckKeyboardCount(), 0);
  }
}

TEST_F(PlatformDriverTest, RotateViewDucksTheShownKeyboardFirst) {
  fake.setKeyboardShown(true);
  driver().rotateView(180.0f);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"duckKeyboard", "rotateView"}));
}

TEST_F(PlatformDriverTest, LanguageIsJapaneseOnlyForExactlyJa) {
  struct Case { const char* preferred; const char* language; };
  // The match is on the whole string and its case: a region suffix or capitals give English, and
  // so does an empty setting.
  const Case cases[] = {
      {"ja", "Japanese"}, {"ja-JP", "English"}, {"JA", "English"}, {"en", "English"}, {"", "English"},
  };
  for (const Case& c : cases) {
    fake.setPreferredLanguage(c.preferred);
    EXPECT_STREQ(driver().getLanguage(), c.language) << "preferred \"" << c.preferred << "\"";
  }
}

TEST_F(PlatformDriverTest, AlertsReachTheHostAndNullIsEmpty) {
  driver().alertBox("Saved!");
  // A null message still raises an alert, with an empty text.
  driver().alertBox(nullptr);
  EXPECT_EQ(fake.alerts(), (std::vector<std::string>{"Saved!", ""}));
}

TEST_F(PlatformDriverTest, KeyboardAndFocusedTextField) {
  EXPECT_FALSE(driver().isKeyboardShown());
  fake.setKeyboardShown(true);
  EXPECT_TRUE(driver().isKeyboardShown());

  EXPECT_EQ(driver().getFocusedTextField(), nullptr);
  auto* field = reinterpret_cast<Vesk::Component*>(&fake);  // only compared, never used
  driver().setFocusedTextField(field);
  EXPECT_EQ(driver().getFocusedTextField(), field);
  driver().setFocusedTextField(nullptr);
  EXPECT_EQ(driver().getFocusedTextField(), nullptr);
}

TEST_F(PlatformDriverTest, EveryInitialiseDrawsTheSameRandomSequence) {
  std::vector<int> first;
  // Drawn right after the initialise() in SetUp(), so these are the first numbers of the sequence.
  for (int i = 0; i < 5; ++i) first.push_back(std::rand());
  std::srand(7);  // a script reseeding in between
  testing::internal::CaptureStdout();
  // Starting the driver seeds std::rand again with the same value, which undoes the reseeding
  // above.
  DriverPlatform::initialise();
  testing::internal::GetCapturedStdout();
  std::vector<int> second;
  for (int i = 0; i < 5; ++i) second.push_back(std::rand());
  EXPECT_EQ(first, second);
}

// The headless host's virtual clock seen through the driver: frames of
// 1000/60 ms give steps of 16 or 17 ms, and 60 frames give one second.
TEST(PlatformDriverHeadless, FrameStepsAreSixteenOrSeventeenMilliseconds) {
  Vesk::Platform::HeadlessHost headless({"data", "documents"});
  ScopedHost installed(headless);
  testing::internal::CaptureStdout();
  DriverPlatform::initialise();
  testing::internal::GetCapturedStdout();
  DriverPlatform& driver = *DriverPlatform::getSingleton();

  uint32_t previous = driver.getMilliseconds();
  EXPECT_EQ(previous, 1u);
  const uint32_t first = previous;
  for (int frame = 0; frame < 60; ++frame) {
    headless.advanceFrame();
    const uint32_t ms = driver.getMilliseconds();
    // A frame is 16.67 ms and readings are truncated, so the steps vary: from 1 the count goes to
    // 17.67, read as 17, then 34.33, read as 34, which are steps of 16 and 17.
    EXPECT_TRUE(ms - previous == 16u || ms - previous == 17u) << "frame " << frame << " step " << ms - previous;
    previous = ms;
  }
  // Each reading is taken from the fixed start, so the truncations do not add up over the 60
  // frames.
  EXPECT_EQ(previous - first, 1000u);
  // There is no fixture here, so the test shuts the driver down itself, before its local host goes
  // away.
  DriverPlatform::shutdown();
}

}  // namespace
