// The lunar day: lunar day 1 begins at the new moon and every later one at a
// moonrise, so the number is one more than the moonrises since the last new
// moon. Also the new-moon search, the zodiac rule and the clock-time format of
// the lunar-day text.
#pragma once

#include <cstddef>

#include "time_scales.h"

// Size of the buffer that holds a lunar-day text, terminator included.
inline constexpr size_t LUNAR_DAY_TEXT_SIZE = 56;

// Writes `hours` as "%02d:%02d" into the buffer and returns it. Minutes are
// truncated, not rounded (14.0999 gives 14:05).
char* FormatClockTime(double hours, char* buffer, size_t capacity);

// Day number (days since J2000.0) of the last new moon before the UT moment,
// iterated on the Moon-Sun elongation; after MAX_ITERATION_PASSES passes the
// last estimate.
double FindNewMoon(const CalendarRecord& moment);

// Zodiac sign index 0 (Aries) .. 11 (Pisces) of an ecliptic longitude in
// degrees [0, 360).
int ZodiacSign(double longitude);

// What the lunar-day count of one local date needs, apart from the moment
// within that date. It depends only on the date, the zone and the place, so a
// refresh within the same date can reuse it.
struct LunationWalk {
  bool valid = false;          // holds a walk for the key below
  CalendarRecord localMidnight;  // key: start of the local date, UT fields
  double timeZoneHours = 0;      // key
  ObserverLocation observer;     // key
  bool determined = false;  // false where some day of the lunation lacks a moonrise or moonset
  int count = 0;            // K: the lunar day that the last moonrise of the date opens
  double moonrise = 0;      // R: that moonrise, day number (may lie outside the date)
  double nextNewMoon = 0;   // N2, day number
  double dayStart = 0;      // D: local midnight, day number
};

// Lunar day number now for the UT moment `now` in a zone of `timeZoneHours`
// (local minus UT, daylight saving included), and in `text` the lunar days of
// the whole local date with the clock times at which they change:
// "12", "11/12(14:05)", "29/30(05:10)/1(18:32)" or "29/1(03:15)/2(06:40)".
// Returns -1 with an empty text where some day of the lunation has no moonrise
// or moonset (high latitudes). `walk`, when given, is reused if it was made
// for the same local date, zone and place, and refreshed otherwise; the result
// is the same either way.
int ComputeLunarDay(const CalendarRecord& now, double timeZoneHours, const ObserverLocation& observer, char* text,
                    size_t capacity, LunationWalk* walk = nullptr);
