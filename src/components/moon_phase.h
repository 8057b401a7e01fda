// The phase of the moon for a calendar date and hour: the lit fraction of its
// disc and one of eight segments (0 new moon, 2 first quarter, 4 full moon,
// 6 last quarter; each 45 degrees of moon age wide, centred on a multiple of
// 45). A low-precision almanac method in 64-bit floating point; days count
// from the epoch 1980 January 0.0 (JD 2444238.5). No state.
#pragma once

#include <cstdint>

namespace Vesk {

// The Julian day of a calendar date (month 1..12; the day may carry its
// fraction); Gregorian from 1582 October 15 on, Julian before.
double julianDay(int year, int month, double day);
// The sun's ecliptic longitude in degrees, 0..360.
double sunLongitude(double daysSinceEpoch);
// The moon's true longitude in degrees (not reduced to 0..360).
double moonLongitude(double daysSinceEpoch, double sunLongitudeDegrees);
// The lit fraction 0..1 at the date and hour (no time-zone correction); the
// segment 0..7 goes to segment.
double calculateMoonPhase(int year, int month, int day, int32_t& segment, double hour);

}  // namespace Vesk
