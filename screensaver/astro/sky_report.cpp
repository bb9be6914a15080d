#include "sky_report.h"

#include <cmath>
#include <cstdlib>

#include "elementary.h"
#include "moon.h"
#include "nutation.h"
#include "rise_set.h"
#include "sun.h"

namespace {

constexpr double SUN_LIGHT_DISTANCE = 1e19;
constexpr int MINUTES_PER_DAY = 1440;

// Azimuth folded into (-180, 180]: due north stays +180.
double FoldAzimuth(double azimuth) {
  if (azimuth >= 180.0) azimuth -= 360.0;
  if (azimuth <= -180.0) azimuth += 360.0;
  return azimuth;
}

double RiseSetSearchHour(const CalendarRecord& referenceDay, double dayOffset, char body,
                         const ObserverLocation& observer, double startDays, bool wantRise) {
  CalendarRecord day = referenceDay;
  day.day += dayOffset;
  double rise, set;
  FindRiseSetForDay(rise, set, day, body, false, observer);
  return ((wantRise ? rise : set) - startDays) * 24.0;
}

// Rise and set of the body as local clock hours of the reference day; an event
// that the first search places outside the day is looked for again from the
// neighbouring day it fell toward.
void ComputeRiseSetHours(RiseSetDay& out, const CalendarRecord& referenceDay, char body,
                         const ObserverLocation& observer) {
  const double start = DaysSinceJ2000(referenceDay);
  double rise, set;
  FindRiseSetForDay(rise, set, referenceDay, body, false, observer);
  double riseHour = (rise - start) * 24.0;
  double setHour = (set - start) * 24.0;
  if (riseHour < 0) riseHour = RiseSetSearchHour(referenceDay, 1.0, body, observer, start, true);
  if (setHour < 0) setHour = RiseSetSearchHour(referenceDay, 1.0, body, observer, start, false);
  if (riseHour >= 24.0) riseHour = RiseSetSearchHour(referenceDay, -1.0, body, observer, start, true);
  if (setHour >= 24.0) setHour = RiseSetSearchHour(referenceDay, -1.0, body, observer, start, false);
  if (riseHour < 0) riseHour = NO_RISE_OR_SET_BEFORE;
  if (riseHour >= 24.0) riseHour = NO_RISE_OR_SET_AFTER;
  if (setHour < 0) setHour = NO_RISE_OR_SET_BEFORE;
  if (setHour >= 24.0) setHour = NO_RISE_OR_SET_AFTER;
  out.valid = true;
  out.dayStart = referenceDay;
  out.observer = observer;
  out.riseHour = riseHour;
  out.setHour = setHour;
}

bool SameKey(const RiseSetDay& cached, const CalendarRecord& day, const ObserverLocation& observer) {
  return cached.valid && cached.dayStart.year == day.year && cached.dayStart.month == day.month &&
         cached.dayStart.day == day.day && cached.dayStart.hour == day.hour &&
         cached.observer.latitude == observer.latitude && cached.observer.longitude == observer.longitude;
}

const RiseSetDay& RiseSetHours(RiseSetDay* cached, RiseSetDay& fresh, const CalendarRecord& referenceDay, char body,
                               const ObserverLocation& observer) {
  RiseSetDay& out = cached ? *cached : fresh;
  if (!SameKey(out, referenceDay, observer)) ComputeRiseSetHours(out, referenceDay, body, observer);
  return out;
}

void HorizontalPlace(double days, char body, double localSiderealDegrees, const ObserverLocation& observer,
                     double& azimuth, double& altitude) {
  double a, d;
  ApparentEquatorialPosition(days, body, a, d);
  EquatorialToHorizontal(a, d, localSiderealDegrees, observer.latitude);
  azimuth = FoldAzimuth(a);
  altitude = d;
}

bool IsEvent(double hours) { return hours <= NO_EVENT_BOUND && hours >= -NO_EVENT_BOUND; }

// The Sun sets before it rises within the day: each of its two daylights
// there runs over one of the day's midnights.
bool DaylightSpansMidnight(double riseHour, double setHour) {
  return IsEvent(riseHour) && IsEvent(setHour) && setHour < riseHour;
}

// Clock hours as whole minutes: hours truncated, the rest rounded, halves up.
int ClockMinutes(double hours) {
  if (!IsEvent(hours)) return 0;
  const double h = std::trunc(hours);
  return static_cast<int>(60.0 * h + std::floor((hours - h) * 60.0 + 0.5));
}

}  // namespace

void ComputeSkyReportAt(SkyReport& report, const CalendarRecord& now, double timeZoneHours,
                        const ObserverLocation& observer, SkyReportCache* cache) {
  report.timeZoneHours = timeZoneHours;
  CalendarRecord moment = now;
  const double t = DaysSinceJ2000(moment);
  ComputeSiderealTime(moment);
  const double greenwichSidereal = 15.0 * moment.siderealHours;
  const double localSidereal = greenwichSidereal + observer.longitude;

  report.sunZodiacSign = ZodiacSign(SunLongitude(t));
  report.moonZodiacSign = ZodiacSign(MoonLongitude(t));

  HorizontalPlace(t, BODY_MOON, localSidereal, observer, report.moonAzimuth, report.moonAltitude);

  CalendarRecord referenceDay;
  referenceDay.year = now.year;
  referenceDay.month = now.month;
  referenceDay.day = now.day;
  referenceDay.hour = -timeZoneHours;

  RiseSetDay freshMoon, freshSun;
  const RiseSetDay& moon = RiseSetHours(cache ? &cache->moon : nullptr, freshMoon, referenceDay, BODY_MOON, observer);
  report.moonRiseHour = moon.riseHour;
  report.moonSetHour = moon.setHour;

  report.lunarDayNumber = ComputeLunarDay(now, timeZoneHours, observer, report.lunarDayText,
                                          sizeof report.lunarDayText, cache ? &cache->lunation : nullptr);

  double a, d;
  ApparentEquatorialPosition(t, BODY_SUN, a, d);
  report.subsolarLongitude = a - greenwichSidereal;
  report.sunDeclination = d;
  HorizontalPlace(t, BODY_SUN, localSidereal, observer, report.sunAzimuth, report.sunAltitude);

  const RiseSetDay& sun = RiseSetHours(cache ? &cache->sun : nullptr, freshSun, referenceDay, BODY_SUN, observer);
  report.sunRiseHour = sun.riseHour;
  report.sunSetHour = sun.setHour;
  report.sunPreviousRiseHour = NO_RISE_OR_SET_BEFORE;
  report.sunNextSetHour = NO_RISE_OR_SET_AFTER;
  if (DaylightSpansMidnight(sun.riseHour, sun.setHour)) {
    // The place's noon lies halfway between a rise and its set. Taking the
    // rise of the day before to be 24 hours before today's, the noon after it
    // falls within the day when rise + set reaches 24; otherwise the noon
    // after today's rise does. The two differ only when the noon is within
    // minutes of midnight, where either daylight is the place's.
    const bool fromPreviousRise = sun.riseHour + sun.setHour >= 24.0;
    CalendarRecord neighbourDay = referenceDay;
    neighbourDay.day += fromPreviousRise ? -1.0 : 1.0;
    RiseSetDay freshNeighbour;
    const RiseSetDay& neighbour =
        RiseSetHours(cache ? &cache->sunNeighbour : nullptr, freshNeighbour, neighbourDay, BODY_SUN, observer);
    if (fromPreviousRise) report.sunPreviousRiseHour = neighbour.riseHour;
    else report.sunNextSetHour = neighbour.setHour;
  }
}

int DayLengthMinutes(const SkyReport& report) {
  if (report.sunRiseHour >= NO_EVENT_BOUND) return MINUTES_PER_DAY;
  const int rise = ClockMinutes(report.sunRiseHour);
  const int set = ClockMinutes(report.sunSetHour);
  if (!DaylightSpansMidnight(report.sunRiseHour, report.sunSetHour)) return std::abs(set - rise);
  if (IsEvent(report.sunPreviousRiseHour)) return MINUTES_PER_DAY - ClockMinutes(report.sunPreviousRiseHour) + set;
  if (IsEvent(report.sunNextSetHour)) return MINUTES_PER_DAY - rise + ClockMinutes(report.sunNextSetHour);
  return MINUTES_PER_DAY;
}

void ComputeSunLightPosition(const SkyReport& report, const ObserverLocation& observer, double& x, double& y,
                             double& z) {
  const double a = report.subsolarLongitude * RAD_PER_DEG_F;
  const double d = report.sunDeclination * RAD_PER_DEG_F;
  x = Cosine(-d) * Sine(a) * SUN_LIGHT_DISTANCE;
  y = Sine(-d) * SUN_LIGHT_DISTANCE;
  z = -Cosine(-d) * Cosine(a) * SUN_LIGHT_DISTANCE;
  RotateAboutAxis(x, y, z, -observer.longitude, 'y');
  RotateAboutAxis(x, y, z, -180.0 - observer.latitude, 'x');
}
