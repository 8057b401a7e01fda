/*
 * Works out the moon's age as the angle between the longitudes of moon and sun, then derives the
 * segment and the lit fraction from it. A date becomes a Julian day, then days since kEpoch; the
 * sun's longitude comes first because the moon's corrections need it. Angles pass between the
 * functions in degrees and become radians only for the trigonometry.
 */
#include "components/moon_phase.h"

#include <cmath>

#include "core/numeric.h"

namespace Vesk {

namespace {

// The angle constants below hold for this epoch, so they can only change together with it.
constexpr double kEpoch = 2444238.5;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEccentricity = 0.016718;

// value - trunc(value / 360) * 360: keeps the sign of value.
double reduceTurns(double value) { return value - std::trunc(value / 360.0) * 360.0; }

double sinDegrees(double degrees) { return std::sin(degrees * kRadiansPerDegree); }

}  // namespace

double julianDay(int year, int month, double day) {
  int y = year;
  int m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15.0)));
  const int b = gregorian ? y / 400 - y / 100 + 2 : 0;
  // For 1980 January 0, y is 1979, m is 13 and b is -13: 722829 + 428 - 13 + 0 + 1720994.5 =
  // 2444238.5, which is kEpoch.
  return static_cast<double>(truncateClamped<int64_t>(365.25 * y)) +
         static_cast<double>(truncateClamped<int64_t>(30.6001 * (m + 1))) + b + day + 1720994.5;
}

double sunLongitude(double daysSinceEpoch) {
  const double n = reduceTurns(daysSinceEpoch * 0.9856473320990837);
  double meanAnomaly = n - 3.762863;
  if (meanAnomaly < 0.0) meanAnomaly += 360.0;
  const double mr = meanAnomaly * kRadiansPerDegree;
  // Kepler's equation by Newton's method; it converges in a few steps for
  // this eccentricity, and the bound keeps a NaN input from looping.
  double e = mr;
  for (int step = 0; step < 100; ++step) {
    const double delta = e - kEccentricity * std::sin(e) - mr;
    e -= delta / (1.0 - kEccentricity * std::cos(e));
    if (!(std::fabs(delta) >= 1e-12)) break;
  }
  // The first factor is sqrt((1 + e) / (1 - e)) for kEccentricity and must change with it; the
  // second doubles the half angle and converts it to degrees.
  const double v = std::atan(1.01686011182 * std::tan(e / 2.0)) * 114.59155902616465;
  return reduceTurns(v + 282.596403);
}

double moonLongitude(double daysSinceEpoch, double sunLongitudeDegrees) {
  const double d = daysSinceEpoch;
  double ms = d * 0.985647332099 - 3.762863;
  if (ms < 0.0) ms += 360.0;
  double ml = reduceTurns(d * 13.176396 + 64.975464);
  if (ml < 0.0) ml += 360.0;
  const double mm = reduceTurns(ml - d * 0.1114041 - 349.383063);
  const double evection = 1.2739 * sinDegrees(2.0 * (ml - sunLongitudeDegrees) - mm);
  const double annual = 0.1858 * sinDegrees(ms);
  const double a3 = 0.37 * sinDegrees(ms);
  const double mmp = mm + (evection - annual - a3);
  const double centre = 6.2886 * sinDegrees(mmp);
  const double a4 = 0.214 * sinDegrees(2.0 * mmp);
  const double lp = ml + (evection + centre - annual + a4);
  return lp + 0.6583 * sinDegrees(2.0 * (lp - sunLongitudeDegrees));
}

double calculateMoonPhase(int year, int month, int day, int32_t& segment, double hour) {
  const double days = julianDay(year, month, day + hour / 24.0) - kEpoch;
  const double sun = sunLongitude(days);
  const double age = moonLongitude(days, sun) - sun;
  const double positiveAge = age < 0.0 ? age + 360.0 : age;
  // Adding 22.5 centres the segments: age 100 gives 2, and age 350 gives 8, which the mask wraps
  // to 0.
  segment = truncateClamped<int32_t>((positiveAge + 22.5) / 45.0) & 7;
  return (1.0 - std::cos(age * kRadiansPerDegree)) / 2.0;
}

}  // namespace Vesk
