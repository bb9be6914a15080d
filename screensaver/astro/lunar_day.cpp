#include "lunar_day.h"

#include <cmath>
#include <cstdio>

#include "moon.h"
#include "rise_set.h"
#include "sun.h"

namespace {

constexpr double NEW_MOON_TOLERANCE_DEG = 0.00001;
// Days per degree of elongation: the first guess of the rate, and the range
// outside which a measured rate is replaced by it.
constexpr double DEFAULT_DAYS_PER_DEGREE = 0.0833;
constexpr double FIRST_STEP_DAYS_PER_DEGREE = 0.083;
constexpr double MIN_DAYS_PER_DEGREE = 0.05;
constexpr double MAX_DAYS_PER_DEGREE = 0.12;
// A search for the next new moon starts this many days after the last one.
constexpr double DAYS_TO_NEXT_LUNATION = 40.0;
// Bound on the day-by-day walk through a lunation.
constexpr int MAX_WALK_DAYS = 100;

double Elongation(double days) { return std::fmod(MoonLongitude(days) - SunLongitude(days), 360.0); }

double FoldDegrees(double degrees) {
  if (degrees < -180.0) degrees += 360.0;
  if (degrees > 180.0) degrees -= 360.0;
  return degrees;
}

bool SameDay(const CalendarRecord& a, const CalendarRecord& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

// Local midnight of the date that the UT moment falls on in the zone, as a UT
// record: local time first, then its date with hour = -zone.
CalendarRecord LocalMidnight(const CalendarRecord& moment, double timeZoneHours) {
  CalendarRecord local = moment;
  local.hour += timeZoneHours;
  NormalizeCalendarRecord(local);
  local.hour = -timeZoneHours;
  local.minute = local.second = 0;
  NormalizeCalendarRecord(local);
  return local;
}

double MoonriseOfDay(const CalendarRecord& dayStart, bool marking, const ObserverLocation& observer, double* moonset) {
  double rise, set;
  FindRiseSetForDay(rise, set, dayStart, BODY_MOON, marking, observer);
  if (moonset) *moonset = set;
  return rise;
}

CalendarRecord ShiftedDay(const CalendarRecord& day, double offset) {
  CalendarRecord shifted = day;
  shifted.day += offset;
  NormalizeCalendarRecord(shifted);
  return shifted;
}

// Counts the moonrises from the last new moon to the local date that starts at
// `today`.
void WalkLunation(LunationWalk& walk, const CalendarRecord& today, double timeZoneHours,
                  const ObserverLocation& observer) {
  walk.valid = true;
  walk.localMidnight = today;
  walk.timeZoneHours = timeZoneHours;
  walk.observer = observer;
  walk.determined = false;

  const double d = DaysSinceJ2000(today);
  const double lastNewMoon = FindNewMoon(today);
  CalendarRecord newMoonDay;
  CalendarFromDayNumber(lastNewMoon, newMoonDay);
  const double nextNewMoon = FindNewMoon(ShiftedDay(newMoonDay, DAYS_TO_NEXT_LUNATION));

  // The count starts on the local date of the last new moon: a moonrise after
  // the new moon opens lunar day 2 that same date.
  CalendarRecord day = LocalMidnight(newMoonDay, timeZoneHours);
  double moonrise = MoonriseOfDay(day, true, observer, nullptr);
  int count = moonrise > lastNewMoon ? 2 : 1;

  double c = DaysSinceJ2000(day);
  for (int walked = 0; c < d && walked < MAX_WALK_DAYS; ++walked) {
    day = ShiftedDay(day, 1.0);
    c = DaysSinceJ2000(day);
    double moonset;
    moonrise = MoonriseOfDay(day, false, observer, &moonset);
    if (std::fabs(moonrise) > NO_EVENT_BOUND || std::fabs(moonset) > NO_EVENT_BOUND) return;
    if (moonrise >= c && moonrise < c + 1.0) ++count;
  }

  // The search for today may have landed on a moonrise of a neighbouring
  // date; look once more from the date it missed toward.
  if (moonrise < c) {
    const double next = MoonriseOfDay(ShiftedDay(day, 1.0), false, observer, nullptr);
    if (next >= d && next < d + 1.0) {
      ++count;
      moonrise = next;
    }
  } else if (moonrise > d + 1.0) {
    const double previous = MoonriseOfDay(ShiftedDay(day, -1.0), false, observer, nullptr);
    if (previous >= d && previous < d + 1.0) {
      ++count;
      moonrise = previous;
    }
  }

  walk.determined = true;
  walk.count = count;
  walk.moonrise = moonrise;
  walk.nextNewMoon = nextNewMoon;
  walk.dayStart = d;
}

}  // namespace

char* FormatClockTime(double hours, char* buffer, size_t capacity) {
  int h = static_cast<int>(std::trunc(hours));
  int m = static_cast<int>(std::trunc((hours - h) * 60.0));
  if (m == 60) {
    ++h;
    m = 0;
  }
  std::snprintf(buffer, capacity, "%02d:%02d", h, m);
  return buffer;
}

double FindNewMoon(const CalendarRecord& moment) {
  double t = DaysSinceJ2000(moment);
  double step = 0;
  double daysPerDegree = DEFAULT_DAYS_PER_DEGREE;
  for (int pass = 1;; ++pass) {
    t += step;
    double g = Elongation(t);
    double tested, estimate;
    if (pass == 1) {
      // Aim at the new moon before t, and measure the elongation's daily
      // change there for the later steps.
      if (g < 0) g += 360.0;
      const double back = FIRST_STEP_DAYS_PER_DEGREE * g;
      const double o = t - back;
      const double go = Elongation(o);
      const double rate = FoldDegrees(std::fmod(Elongation(o + 1.0) - go, 360.0));
      daysPerDegree = 1.0 / rate;
      if (daysPerDegree < MIN_DAYS_PER_DEGREE || daysPerDegree > MAX_DAYS_PER_DEGREE) daysPerDegree = DEFAULT_DAYS_PER_DEGREE;
      step = -back;
      tested = go;
      estimate = o;
    } else {
      g = FoldDegrees(g);
      step = -daysPerDegree * g;
      tested = g;
      estimate = t;
    }
    if ((tested <= NEW_MOON_TOLERANCE_DEG && tested >= -NEW_MOON_TOLERANCE_DEG) || pass >= MAX_ITERATION_PASSES) {
      return estimate;
    }
  }
}

int ZodiacSign(double longitude) { return static_cast<int>(std::trunc(longitude / 30.0)); }

int ComputeLunarDay(const CalendarRecord& now, double timeZoneHours, const ObserverLocation& observer, char* text,
                    size_t capacity, LunationWalk* walk) {
  if (capacity > 0) text[0] = '\0';
  const double jNow = DaysSinceJ2000(now);
  const CalendarRecord today = LocalMidnight(now, timeZoneHours);

  LunationWalk fresh;
  LunationWalk& w = walk ? *walk : fresh;
  if (!w.valid || !SameDay(w.localMidnight, today) || w.timeZoneHours != timeZoneHours ||
      w.observer.latitude != observer.latitude || w.observer.longitude != observer.longitude) {
    WalkLunation(w, today, timeZoneHours, observer);
  }
  if (!w.determined) return -1;

  const int k = w.count;
  const double moonriseHour = (w.moonrise - w.dayStart) * 24.0;
  const double newMoonHour = (w.nextNewMoon - w.dayStart) * 24.0;
  const double nowHour = (jNow - w.dayStart) * 24.0;
  char moonriseClock[8], newMoonClock[8];
  FormatClockTime(moonriseHour, moonriseClock, sizeof moonriseClock);
  FormatClockTime(newMoonHour, newMoonClock, sizeof newMoonClock);

  if (w.moonrise > w.nextNewMoon) {
    // The new moon comes today, before the moonrise.
    std::snprintf(text, capacity, "%d/1(%s)/2(%s)", k - 1, newMoonClock, moonriseClock);
    if (nowHour < newMoonHour) return k - 1;
    return nowHour < moonriseHour ? 1 : 2;
  }
  if (w.nextNewMoon < w.dayStart + 1.0) {
    // The new moon comes today, after the moonrise.
    std::snprintf(text, capacity, "%d/%d(%s)/1(%s)", k - 1, k, moonriseClock, newMoonClock);
    if (nowHour >= newMoonHour) return 1;
    return nowHour >= moonriseHour ? k : k - 1;
  }
  if (w.moonrise < w.dayStart || w.moonrise > w.dayStart + 1.0) {
    std::snprintf(text, capacity, "%d", k);
    return k;
  }
  std::snprintf(text, capacity, "%d/%d(%s)", k - 1, k, moonriseClock);
  return nowHour >= moonriseHour ? k : k - 1;
}
