// Rising and setting of the Sun and the Moon within a day, and the calendar
// arithmetic that steps from day to day. Times are day numbers (days since
// J2000.0, UT); callers turn them into local clock hours.
#pragma once

#include "time_scales.h"

// Body codes.
inline constexpr char BODY_MOON = 'l';
inline constexpr char BODY_SUN = 's';

// Markers that stand in for a day number when there is no event. Every
// consumer treats any value beyond +-NO_EVENT_BOUND as "no event".
inline constexpr double NO_EVENT_BOUND = 1e100;
inline constexpr double STAYS_BELOW = -4e100;     // the body never reaches the event altitude
inline constexpr double STAYS_ABOVE = 4e100;      // the body never drops to the event altitude
inline constexpr double RISE_NOT_IN_DAY = -2e100;  // FindRiseSetForDay with marking on
inline constexpr double SET_NOT_IN_DAY = 2e100;

// Passes after which an iteration stops and returns its current estimate.
inline constexpr int MAX_ITERATION_PASSES = 100;

// Brings the record's fields into calendar ranges in place: fractions carried
// down, negative fields borrowed, overflows carried up, out-of-month days
// recounted with a leap year every fourth year. For years 1972 to 2036 the
// result is instead the C library's local-time normalisation (mktime) of the
// same fields, retried with daylight saving on when mktime reports it.
// A day of exactly 0 is left as 0 outside those years.
// Returns -1 when the month is outside 1..12 (the record is then partly
// normalised), 0 otherwise.
int NormalizeCalendarRecord(CalendarRecord& moment);

// Overwrites the record with the calendar date and time (UT) of a day number.
// Always returns 0.
int CalendarFromDayNumber(double dayNumber, CalendarRecord& moment);

// Apparent right ascension and declination (degrees) of a body at `days`: the
// geometric place plus the nutation in longitude, on the equator of date.
void ApparentEquatorialPosition(double days, char body, double& rightAscension, double& declination);

// Iterates from the middle of the day of `day` to the nearest rise and the
// nearest set of the body, the moments at which its geocentric altitude equals
// -depressionDegrees as seen by `observer`. Writes day numbers, or
// STAYS_BELOW / STAYS_ABOVE when the altitude is never reached.
void SearchRiseSet(double& rise, double& set, const CalendarRecord& day, char body, double depressionDegrees,
                   const ObserverLocation& observer);

// Rise and set of the body within the 24 hours that start at the moment of
// `dayStart` (callers pass local midnight expressed in UT). The event altitude
// allows for refraction, the body's radius and its parallax. With marking on,
// an event that still falls outside the day becomes RISE_NOT_IN_DAY or
// SET_NOT_IN_DAY; with marking off it is left where the search put it.
void FindRiseSetForDay(double& rise, double& set, const CalendarRecord& dayStart, char body, bool marking,
                       const ObserverLocation& observer);
