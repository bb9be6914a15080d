#include "rise_set.h"

#include <cmath>
#include <ctime>

#include "elementary.h"
#include "moon.h"
#include "nutation.h"
#include "sun.h"

namespace {

constexpr double MONTH_LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr double DAYS_IN_FOUR_YEARS = 1461.0;

// Day number of 2001 January 1, 0h UT.
constexpr double DAY_NUMBER_2001 = 365.5;

// Years strictly between these two are normalised by the C library instead.
constexpr double LIBRARY_YEARS_AFTER = 1971.0;
constexpr double LIBRARY_YEARS_BEFORE = 2037.0;

// Refraction at the horizon, 34.5 minutes of arc, in degrees.
constexpr double HORIZON_REFRACTION_DEG = 0.575;
constexpr double MOON_RADIUS_IN_EARTH_RADII = 0.272493;
constexpr double SUN_SEMIDIAMETER_ARCSEC_AT_1AU = 961.18;
constexpr double SUN_PARALLAX_ARCSEC_AT_1AU = 8.794;

// Solar hours per degree of hour angle is 0.9972695664 / 15.
constexpr double SOLAR_PER_SIDEREAL = 0.9972695664;
constexpr double CONVERGENCE_HOURS = 0.00001;
// The day window may move the estimate by a whole day at most this often in
// each direction.
constexpr int DAY_WINDOW_MOVES = 3;

// Every fourth year is a leap year here: no century rule.
bool IsLeapYear(double year) { return std::fmod(year, 4.0) == 0; }

double YearLength(double year) { return IsLeapYear(year) ? 366.0 : 365.0; }

double MonthLength(int month, double year) {
  return (month == 2 && IsLeapYear(year)) ? 29.0 : MONTH_LENGTHS[month - 1];
}

// Moves the fraction of a field into the next smaller one (times `factor`);
// the field keeps its part truncated toward zero.
void CarryFractionDown(double& field, double& smaller, double factor) {
  const double whole = std::trunc(field);
  smaller += (field - whole) * factor;
  field = whole;
}

void CarryFractionsDown(CalendarRecord& r) {
  CarryFractionDown(r.day, r.hour, 24.0);
  CarryFractionDown(r.hour, r.minute, 60.0);
  CarryFractionDown(r.minute, r.second, 60.0);
}

// A negative field borrows from the next larger one. A field of exactly
// -divisor ends up as +divisor here and is carried later.
void BorrowNegative(double& field, double& larger, double divisor) {
  if (field < 0) {
    larger += std::ceil(field / divisor) - 1.0;
    field = std::fmod(field, divisor) + divisor;
  }
}

void CarryOverflow(double& field, double& larger, double divisor) {
  if (field >= divisor) {
    larger += std::floor(field / divisor);
    field = std::fmod(field, divisor);
  }
}

// Recounts a day outside its month as a day of the year, removes whole years
// and finds the month again.
void RecountDayOfYear(CalendarRecord& r) {
  const int month = static_cast<int>(r.month);
  double count = r.day;
  for (int m = 1; m < month; ++m) count += MonthLength(m, r.year);
  if (count >= DAYS_IN_FOUR_YEARS || count <= -DAYS_IN_FOUR_YEARS) {
    r.year += 4.0 * std::trunc(count / DAYS_IN_FOUR_YEARS);
    count = std::fmod(count, DAYS_IN_FOUR_YEARS);
  }
  for (int pass = 0; pass < 4; ++pass) {
    if (count > 365.0) {
      count -= YearLength(r.year);
      r.year += 1.0;
    } else if (count >= 0.0) {
      break;
    } else {
      r.year -= 1.0;
      count += YearLength(r.year);
    }
  }
  if (count <= 0.0) {
    r.year -= 1.0;
    count += YearLength(r.year);
  }
  int m = 1;
  while (m < 12 && count > MonthLength(m, r.year)) {
    count -= MonthLength(m, r.year);
    ++m;
  }
  r.month = m;
  r.day = count;
}

// Normalisation through mktime, which reads the fields as local time.
void NormalizeThroughLibrary(CalendarRecord& r) {
  CarryFractionsDown(r);
  double fraction = r.second - std::trunc(r.second);
  if (fraction < 0) {
    r.second += 60.0;
    r.minute -= 1.0;
    fraction = r.second - std::trunc(r.second);
  }
  auto fill = [&r](int daylight) {
    std::tm fields{};
    fields.tm_sec = static_cast<int>(r.second);
    fields.tm_min = static_cast<int>(r.minute);
    fields.tm_hour = static_cast<int>(r.hour);
    fields.tm_mday = static_cast<int>(r.day);
    fields.tm_mon = static_cast<int>(r.month) - 1;
    fields.tm_year = static_cast<int>(r.year) - 1900;
    fields.tm_isdst = daylight;
    return fields;
  };
  std::tm fields = fill(0);
  std::mktime(&fields);
  if (fields.tm_isdst > 0) {
    fields = fill(1);
    std::mktime(&fields);
  }
  r.second = fields.tm_sec + fraction;
  r.minute = fields.tm_min;
  r.hour = fields.tm_hour;
  r.day = fields.tm_mday;
  r.month = fields.tm_mon + 1;
  r.year = fields.tm_year + 1900.0;
}

// Refraction plus the body's semidiameter less its parallax, degrees, at the
// day number `days`.
double EventDepression(double days, char body) {
  double e = HORIZON_REFRACTION_DEG;
  if (body == BODY_MOON) {
    const double p = MoonParallax(days);
    e += ArcSine(MOON_RADIUS_IN_EARTH_RADII * Sine(p * RAD_PER_DEG_F)) * DEG_PER_RAD_F - p;
  } else {
    const double r = SunDistance(days);
    e += SUN_SEMIDIAMETER_ARCSEC_AT_1AU / (3600.0 * r) - SUN_PARALLAX_ARCSEC_AT_1AU / (3600.0 * r);
  }
  return e;
}

enum class EventKind { Rise, Set };

// One run of the hour-angle iteration, from noon of the day J0.
double IterateEvent(EventKind kind, double j0, char body, double depression, const ObserverLocation& observer) {
  const double phi = observer.latitude * RAD_PER_DEG_F;
  // The single-precision cosine of 90 degrees is slightly negative; taken as
  // it is, an observer exactly at a pole would see every sign flipped.
  const double cosPhi = std::fabs(Cosine(phi));
  double t = j0 + 0.5;
  double previousStep = 0;
  double change = 10;
  int up = 0, down = 0;
  for (int pass = 1; (change > CONVERGENCE_HOURS || change < -CONVERGENCE_HOURS) && pass <= MAX_ITERATION_PASSES; ++pass) {
    double a, d;
    ApparentEquatorialPosition(t, body, a, d);
    double s = 15.0 * SiderealTimeFromDays(t) + observer.longitude;
    // The rise run raises a negative angle before reducing it; the set run
    // only reduces it, so its angle may stay negative.
    if (kind == EventKind::Rise && s < 0) s += 360.0;
    s = std::fmod(s, 360.0);
    const double k = (Cosine((90.0 + depression) * RAD_PER_DEG_F) - Sine(d * RAD_PER_DEG_F) * Sine(phi)) /
                     (Cosine(d * RAD_PER_DEG_F) * cosPhi);
    if (k > 1) return STAYS_BELOW;
    if (k < -1) return STAYS_ABOVE;
    const double h = ArcCosine(k) * DEG_PER_RAD_F;
    double u;
    if (kind == EventKind::Rise) {
      u = a - h;
      if (u < 0) u += 360.0;
      u -= s;
    } else {
      u = (a + h) - s;
    }
    // The first pass moves by the whole difference; later ones by the nearer way.
    if (pass > 1) {
      if (u > 180.0) u -= 360.0;
      if (u < -180.0) u += 360.0;
    }
    const double step = u * SOLAR_PER_SIDEREAL / 15.0;
    change = step - previousStep;
    previousStep = step;
    t += step / 24.0;
    if (up < DAY_WINDOW_MOVES && down < DAY_WINDOW_MOVES) {
      if (t < j0) {
        t += 1.0;
        ++up;
      }
      if (t > j0 + 1.0) {
        t -= 1.0;
        ++down;
      }
    }
  }
  return t;
}

// Search from a copy of `day` moved by `dayOffset` days.
void SearchFromShiftedDay(double& rise, double& set, const CalendarRecord& day, double dayOffset, char body,
                          double depression, const ObserverLocation& observer) {
  CalendarRecord shifted = day;
  shifted.day += dayOffset;
  NormalizeCalendarRecord(shifted);
  SearchRiseSet(rise, set, shifted, body, depression, observer);
}

}  // namespace

int NormalizeCalendarRecord(CalendarRecord& moment) {
  const CalendarRecord saved = moment;
  CalendarRecord& r = moment;
  CarryFractionsDown(r);
  BorrowNegative(r.second, r.minute, 60.0);
  BorrowNegative(r.minute, r.hour, 60.0);
  BorrowNegative(r.hour, r.day, 24.0);
  if (r.month > 12 || r.month < 1) return -1;
  CarryOverflow(r.second, r.minute, 60.0);
  CarryOverflow(r.minute, r.hour, 60.0);
  CarryOverflow(r.hour, r.day, 24.0);
  if (r.day > MonthLength(static_cast<int>(r.month), r.year) || r.day < 0) RecountDayOfYear(r);
  if (r.year > LIBRARY_YEARS_AFTER && r.year < LIBRARY_YEARS_BEFORE) {
    r = saved;
    NormalizeThroughLibrary(r);
  }
  return 0;
}

int CalendarFromDayNumber(double dayNumber, CalendarRecord& moment) {
  moment.year = 2001;
  moment.month = 1;
  moment.day = dayNumber - DAY_NUMBER_2001 + 1.0;
  moment.hour = moment.minute = moment.second = 0;
  NormalizeCalendarRecord(moment);
  return 0;
}

void ApparentEquatorialPosition(double days, char body, double& rightAscension, double& declination) {
  double longitude, latitude;
  if (body == BODY_MOON) {
    longitude = MoonLongitude(days);
    latitude = MoonLatitude(days);
  } else {
    longitude = SunLongitude(days);
    latitude = 0;
  }
  longitude += NutationInLongitude(days) / ARCSEC_PER_DEG;
  EclipticToEquatorial(longitude, latitude, TrueObliquity(days));
  rightAscension = longitude;
  declination = latitude;
}

void SearchRiseSet(double& rise, double& set, const CalendarRecord& day, char body, double depressionDegrees,
                   const ObserverLocation& observer) {
  CalendarRecord normalized = day;
  NormalizeCalendarRecord(normalized);
  const double j0 = DaysSinceJ2000(normalized);
  rise = IterateEvent(EventKind::Rise, j0, body, depressionDegrees, observer);
  set = IterateEvent(EventKind::Set, j0, body, depressionDegrees, observer);
}

void FindRiseSetForDay(double& rise, double& set, const CalendarRecord& dayStart, char body, bool marking,
                       const ObserverLocation& observer) {
  const double j = DaysSinceJ2000(dayStart);
  const double depression = EventDepression(j, body);
  SearchRiseSet(rise, set, dayStart, body, depression, observer);
  double rise0 = rise, set0 = set;
  if (rise < j || set < j) {
    double nextRise, nextSet;
    SearchFromShiftedDay(nextRise, nextSet, dayStart, 1.0, body, depression, observer);
    rise = nextRise < j + 1.0 ? nextRise : rise0;
    set = nextSet < j + 1.0 ? nextSet : set0;
    rise0 = rise;
    set0 = set;
  }
  if (rise >= j + 1.0 || set >= j + 1.0) {
    double previousRise, previousSet;
    SearchFromShiftedDay(previousRise, previousSet, dayStart, -1.0, body, depression, observer);
    rise = previousRise >= j ? previousRise : rise0;
    set = previousSet >= j ? previousSet : set0;
  }
  if (marking) {
    if (rise > j + 1.0 || rise < j) rise = RISE_NOT_IN_DAY;
    if (set > j + 1.0 || set < j) set = SET_NOT_IN_DAY;
  }
}
