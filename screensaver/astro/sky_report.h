// The sky report: what the panel shows about the Sun and the Moon at one
// moment for one place, and the Sun's direction that lights the globe.
#pragma once

#include "lunar_day.h"
#include "time_scales.h"

// The years (UT) whose moments the report gets right. Its day counting has a
// leap year every fourth year (NormalizeCalendarRecord, CalendarFromDayNumber),
// true from 1900 March 1 to 2100 February 28, and a report reaches from the
// last new moon before its local date to 40 days after that new moon: whole
// years from 1901 to 2099, in any zone. Before and after, its lunar days and
// rise and set searches start from dates a day or more off.
inline constexpr int FIRST_REPORTED_YEAR = 1901;
inline constexpr int LAST_REPORTED_YEAR = 2099;

// Rise and set hours beyond +-NO_EVENT_BOUND mean no such event in the day.
inline constexpr double NO_RISE_OR_SET_BEFORE = -1e200;  // would fall before the reference day
inline constexpr double NO_RISE_OR_SET_AFTER = 1e200;    // would fall after it (a Sun that never sets)

struct SkyReport {
  double timeZoneHours = 0;  // local time minus UT, hours, daylight saving included
  int sunZodiacSign = 0;     // 0 (Aries) .. 11 (Pisces)
  int moonZodiacSign = 0;
  double moonAzimuth = 0;    // degrees from the south, positive toward the west, (-180, 180]
  double moonAltitude = 0;   // degrees, geocentric, no refraction
  double moonRiseHour = 0;   // local clock hour in the reference day [0, 24), or a no-event value
  double moonSetHour = 0;
  char lunarDayText[LUNAR_DAY_TEXT_SIZE] = {};  // empty when undetermined
  double lunarDayNumber = 0;                    // -1 when undetermined
  double subsolarLongitude = 0;  // east longitude where the Sun stands in the zenith, degrees
  double sunDeclination = 0;     // apparent, degrees
  double sunAzimuth = 0;
  double sunAltitude = 0;
  double sunRiseHour = 0;
  double sunSetHour = 0;
  // Where the Sun sets before it rises within the reference day, its daylight
  // runs over a midnight, and the day length counts the daylight whose middle
  // (the place's noon) falls within the reference day: from the rise of the
  // day before to sunSetHour, or from sunRiseHour to the set of the day after.
  // That other end, as a clock hour of its own day [0, 24), is in the one of
  // these two the day needs; every other value here is a no-event value.
  double sunPreviousRiseHour = NO_RISE_OR_SET_BEFORE;
  double sunNextSetHour = NO_RISE_OR_SET_AFTER;
};

// Rise and set hours of one body for one reference day and place.
struct RiseSetDay {
  bool valid = false;
  CalendarRecord dayStart;     // key
  ObserverLocation observer;   // key
  double riseHour = 0, setHour = 0;
};

// The parts of a report that depend only on the date, the zone and the place:
// refreshes within the same day reuse them and give bit-identical reports.
struct SkyReportCache {
  RiseSetDay moon, sun;
  RiseSetDay sunNeighbour;  // the day before or after, for a daylight over midnight
  LunationWalk lunation;
};

// Fills the report for the UT moment `now` (whole seconds) in a zone of
// `timeZoneHours`, for the observer. The rise and set hours refer to the
// reference day that starts at local midnight of the UT date of `now`; the
// lunar day refers to the local date. `cache`, when given, is reused where its
// keys match and refreshed where they do not.
void ComputeSkyReportAt(SkyReport& report, const CalendarRecord& now, double timeZoneHours,
                        const ObserverLocation& observer, SkyReportCache* cache = nullptr);

// Length of the day in minutes from the Sun's rise and set hours as the panel
// shows them (whole minutes, halves up): the set's minus the rise's, with no
// event counting as 00:00; 1440 in the polar day. Where the Sun sets before
// it rises, the daylight over midnight that the report names (see
// sunPreviousRiseHour), its neighbouring day's end counted as that day's panel
// shows it; 1440 when that day has no such event, the daylight then lasting
// longer than a day.
int DayLengthMinutes(const SkyReport& report);

// The Sun's position at 1e19 units in the frame in which the globe is drawn
// for the observer, from the report's subsolar point.
void ComputeSunLightPosition(const SkyReport& report, const ObserverLocation& observer, double& x, double& y,
                             double& z);
