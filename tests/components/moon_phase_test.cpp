// The moon-phase calculation against known dates.
#include "components/moon_phase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MoonPhaseTest, JulianDays) {
  struct Case {
    int year;
    int month;
    double day;
    double julianDay;
  };
  const std::vector<Case> cases = {
      {2000, 1, 1.5, 2451545.0},   // J2000.0
      {1582, 10, 15.0, 2299160.5},  // the first Gregorian day
      {1582, 10, 4.0, 2299159.5},   // the last Julian day
      {1980, 1, 0.0, 2444238.5},    // the epoch of the calculation
      {1999, 2, 28.0, 2451237.5},   // a month before March moves the year back
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Vesk::julianDay(c.year, c.month, c.day), c.julianDay) << c.year << "-" << c.month;
  }
}

// Dates and hours (UTC) and the segment and lit fraction expected: the
// first four are worked examples of the method; the others are new and full
// moons of the public almanacs, where the method's error of a few hours
// leaves the fraction within 0.005 of 0 or 1.
TEST(MoonPhaseTest, KnownPhases) {
  struct Case {
    int year;
    int month;
    int day;
    double hour;
    int32_t segment;
    double fraction;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {2000, 1, 6, 18, 0, 0.000004, 0.0001},  // new moon
      {2000, 1, 14, 13, 2, 0.4987, 0.001},    // first quarter
      {2000, 1, 21, 4, 4, 0.99999, 0.0001},   // full moon
      {2000, 1, 28, 7, 6, 0.5056, 0.001},     // last quarter, age about -90.6
      {2024, 1, 11, 12, 0, 0.0, 0.005},       // new moon 2024-01-11 11:57
      {2024, 1, 25, 18, 4, 1.0, 0.005},       // full moon 2024-01-25 17:54
      {2023, 12, 12, 23, 0, 0.0, 0.005},      // new moon 2023-12-12 23:32
      {2023, 8, 31, 2, 4, 1.0, 0.005},        // full moon 2023-08-31 01:36
  };
  for (const Case& c : cases) {
    int32_t segment = -1;
    const double fraction = Vesk::calculateMoonPhase(c.year, c.month, c.day, segment, c.hour);
    EXPECT_EQ(segment, c.segment) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_NEAR(fraction, c.fraction, c.tolerance) << c.year << "-" << c.month << "-" << c.day;
  }
}

// A week after each new moon the segment has moved on by two, in order.
TEST(MoonPhaseTest, SegmentsRunInOrderThroughAMonth) {
  int32_t previous = -1;
  int changes = 0;
  for (int day = 6; day <= 35; ++day) {
    int32_t segment = -1;
    Vesk::calculateMoonPhase(2000, 1, day, segment, 18);
    ASSERT_GE(segment, 0);
    ASSERT_LE(segment, 7);
    if (previous >= 0 && segment != previous) {
      EXPECT_EQ(segment, (previous + 1) % 8) << "day " << day;
      ++changes;
    }
    previous = segment;
  }
  EXPECT_EQ(changes, 8);
}

}  // namespace

namespace {

// Far from the epoch the method loses accuracy, but every loop in it is
// bounded and the result is still a phase.
TEST(MoonPhaseTest, DatesFarFromThePresentStillGiveAPhase) {
  for (const int year : {-100000, -4712, 1, 1000, 3000, 100000, 1000000}) {
    for (const int month : {1, 2, 12}) {
      int32_t segment = -1;
      const double fraction = Vesk::calculateMoonPhase(year, month, 31, segment, 23);
      EXPECT_GE(segment, 0) << year;
      EXPECT_LE(segment, 7) << year;
      EXPECT_GE(fraction, 0.0) << year;
      EXPECT_LE(fraction, 1.0) << year;
    }
  }
}

}  // namespace
