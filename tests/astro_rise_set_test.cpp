// Calendar normalisation and the rise and set search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "screensaver/astro/rise_set.h"
#include "screensaver/astro/sky_report.h"
#include "calendar_support.h"

namespace {

void ExpectRecord(const CalendarRecord& r, double year, double month, double day, double hour, double minute,
                  double second, const std::string& what) {
  EXPECT_EQ(r.year, year) << what;
  EXPECT_EQ(r.month, month) << what;
  EXPECT_EQ(r.day, day) << what;
  EXPECT_EQ(r.hour, hour) << what;
  EXPECT_EQ(r.minute, minute) << what;
  EXPECT_NEAR(r.second, second, 1e-9) << what;
}

TEST(NormalizeCalendarRecord, Cases) {
  for (const char* zone : {"UTC", "Europe/Moscow", "America/New_York", "Australia/Sydney"}) {
    TimeZoneGuard guard(zone);
    struct Case {
      const char* what;
      CalendarRecord in;
      double year, month, day, hour, minute, second;
    } cases[] = {
        // Through the C library (1972 to 2036).
        {"hour -3 on the 1st", At(2006, 3, 1, -3), 2006, 2, 28, 21, 0, 0},
        {"hour -3 on New Year's day", At(2010, 1, 1, -3), 2009, 12, 31, 21, 0, 0},
        {"day 41 of January", At(2006, 1, 41), 2006, 2, 10, 0, 0, 0},
        {"second -60", At(2006, 5, 10, 10, 30, -60), 2006, 5, 10, 10, 29, 0},
        {"fractional day", At(2006, 5, 10.75), 2006, 5, 10, 18, 0, 0},
        {"hour 24", At(2020, 2, 28, 24), 2020, 2, 29, 0, 0, 0},
        {"fractional negative second", At(2006, 5, 10, 10, 30, -0.5), 2006, 5, 10, 10, 29, 59.5},
        // By month lengths (every fourth year a leap year).
        {"day 41 of January 1950", At(1950, 1, 41), 1950, 2, 10, 0, 0, 0},
        {"day 0 stays 0", At(1950, 3, 1, -3), 1950, 3, 0, 21, 0, 0},
        {"1900 has a 29 February", At(1900, 2, 28, 24), 1900, 2, 29, 0, 0, 0},
        {"2100 has a 29 February", At(2100, 1, 60), 2100, 2, 29, 0, 0, 0},
        {"many years ahead", At(1950, 1, 3000.5), 1958, 3, 19, 12, 0, 0},
        {"many years back", At(1950, 1, -3000), 1941, 10, 14, 0, 0, 0},
        {"second -60 by month lengths", At(1950, 5, 10, 10, 30, -60), 1950, 5, 10, 10, 29, 0},
    };
    for (const Case& c : cases) {
      CalendarRecord r = c.in;
      EXPECT_EQ(NormalizeCalendarRecord(r), 0) << c.what;
      ExpectRecord(r, c.year, c.month, c.day, c.hour, c.minute, c.second, std::string(c.what) + " in " + zone);
    }
  }
}

TEST(NormalizeCalendarRecord, RejectsMonthOutOfRange) {
  CalendarRecord r = At(2006, 13, 1);
  EXPECT_EQ(NormalizeCalendarRecord(r), -1);
  r = At(2006, 0, 1);
  EXPECT_EQ(NormalizeCalendarRecord(r), -1);
}

TEST(CalendarFromDayNumber, Cases) {
  TimeZoneGuard guard("Europe/Moscow");
  CalendarRecord r;
  EXPECT_EQ(CalendarFromDayNumber(365.5, r), 0);
  ExpectRecord(r, 2001, 1, 1, 0, 0, 0, "365.5");
  CalendarFromDayNumber(2191.75, r);
  ExpectRecord(r, 2006, 1, 1, 6, 0, 0, "2191.75");
  CalendarFromDayNumber(-18262.0, r);  // 1950 January 1, 12h
  ExpectRecord(r, 1950, 1, 1, 12, 0, 0, "-18262");
}

// Every date a report of the years it gets right may meet, counted by the
// Gregorian calendar. Its local dates run from the day before the first
// year's first day (west of UTC) to the day after the last year's last day
// (east of it); a lunar day's walk starts at the last new moon, up to a month
// and a half before, and looks 40 days on from it; the rise and set searches
// step a day or two to either side. Each date is found from its day number,
// then shifted as the engine shifts records.
TEST(NormalizeCalendarRecord, CountsTheDaysOfTheReportedYearsAsTheGregorianCalendar) {
  TimeZoneGuard guard("UTC");
  auto monthLength = [](double year, double month) {
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = std::fmod(year, 4) == 0 && (std::fmod(year, 100) != 0 || std::fmod(year, 400) == 0);
    return month == 2 && leap ? 29.0 : DAYS[static_cast<int>(month) - 1];
  };
  const double firstLocalDate = DaysSinceJ2000(At(FIRST_REPORTED_YEAR, 1, 1)) - 1;
  const double lastLocalDate = DaysSinceJ2000(At(LAST_REPORTED_YEAR, 12, 31)) + 1;
  int wrong = 0;
  for (double days = firstLocalDate - 45; days <= lastLocalDate + 1 && wrong < 5; ++days) {
    CalendarRecord date;
    CalendarFromDayNumber(days + 0.5, date);
    if (DaysSinceJ2000(date) != days + 0.5 || date.hour != 12 || date.day < 1 ||
        date.day > monthLength(date.year, date.month)) {
      ADD_FAILURE() << "day number " << days + 0.5 << " read as " << date.year << "-" << date.month << "-"
                    << date.day << " " << date.hour << "h";
      ++wrong;
      continue;
    }
    for (double shift : {-2.0, -1.0, 1.0, 2.0, 40.0}) {
      if (shift == 40 && days > lastLocalDate) continue;  // no new moon after the last local date
      for (double hour : {-14.0, 0.0, 14.0, 24.0}) {
        CalendarRecord r = At(date.year, date.month, date.day + shift, hour);
        const double expected = DaysSinceJ2000(r);
        NormalizeCalendarRecord(r);
        // A day 0 is the engine's way of naming the month before's last day.
        const double monthOfDay = r.day == 0 ? (r.month == 1 ? 12 : r.month - 1) : r.month;
        const double yearOfDay = r.day == 0 && r.month == 1 ? r.year - 1 : r.year;
        if (DaysSinceJ2000(r) != expected || r.hour < 0 || r.hour >= 24 || r.day < 0 ||
            r.day > monthLength(yearOfDay, monthOfDay)) {
          ADD_FAILURE() << date.year << "-" << date.month << "-" << date.day << " shifted by " << shift << " days, "
                        << hour << " h: " << r.year << "-" << r.month << "-" << r.day << " " << r.hour << "h";
          ++wrong;
        }
      }
    }
  }
}

// Rise and set as local clock hours of the day that starts at local midnight.
struct Events {
  double rise, set;
};

Events LocalEvents(double year, double month, double day, double zoneHours, char body, double latitude,
                   double longitude, bool marking = true) {
  const CalendarRecord start = At(year, month, day, -zoneHours);
  double rise, set;
  FindRiseSetForDay(rise, set, start, body, marking, ObserverLocation{latitude, longitude});
  const double j = DaysSinceJ2000(start);
  auto hours = [j](double t) { return std::fabs(t) > NO_EVENT_BOUND ? t : (t - j) * 24; };
  return {hours(rise), hours(set)};
}

TEST(FindRiseSetForDay, PublishedSunriseAndSunset) {
  TimeZoneGuard guard("UTC");
  struct Case {
    const char* what;
    double year, month, day, zone, latitude, longitude;
    double rise, set;  // local clock hours, published to the minute
  } cases[] = {
      {"London, 2021 June 21 (BST)", 2021, 6, 21, 1, 51.5074, -0.1278, 4 + 43 / 60.0, 21 + 21 / 60.0},
      {"the equator at 0 longitude, 2024 March 20 (UT)", 2024, 3, 20, 0, 0, 0, 6 + 4 / 60.0, 18 + 11 / 60.0},
  };
  for (const Case& c : cases) {
    const Events e = LocalEvents(c.year, c.month, c.day, c.zone, BODY_SUN, c.latitude, c.longitude);
    // Within a minute: the published times are themselves rounded to it.
    EXPECT_NEAR(e.rise, c.rise, 1.0 / 60) << c.what;
    EXPECT_NEAR(e.set, c.set, 1.0 / 60) << c.what;
  }
}

TEST(SearchRiseSet, PolarDayAndNight) {
  TimeZoneGuard guard("UTC");
  struct Case {
    const char* what;
    double month, latitude, marker;
  } cases[] = {
      {"80 N in June", 6, 80, STAYS_ABOVE},
      {"80 N in December", 12, 80, STAYS_BELOW},
      {"80 S in December", 12, -80, STAYS_ABOVE},
      // Exactly at a pole the latitude's cosine must not turn the answer over.
      {"North Pole in June", 6, 90, STAYS_ABOVE},
      {"North Pole in December", 12, 90, STAYS_BELOW},
      {"South Pole in June", 6, -90, STAYS_BELOW},
  };
  for (const Case& c : cases) {
    double rise, set;
    SearchRiseSet(rise, set, At(2026, c.month, 21), BODY_SUN, 0.84, ObserverLocation{c.latitude, 15});
    EXPECT_EQ(rise, c.marker) << c.what;
    EXPECT_EQ(set, c.marker) << c.what;
  }
}

TEST(FindRiseSetForDay, MarksEventsOutsideTheDay) {
  TimeZoneGuard guard("UTC");
  // Once a month a date has no moonrise: find it in a month of days at London,
  // and check the marker and that neighbouring dates hold a rise each.
  int daysWithoutMoonrise = 0;
  for (int day = 1; day <= 30; ++day) {
    const Events e = LocalEvents(2026, 11, day, 0, BODY_MOON, 51.5, 0);
    if (e.rise == RISE_NOT_IN_DAY) {
      ++daysWithoutMoonrise;
      const Events before = LocalEvents(2026, 11, day - 1, 0, BODY_MOON, 51.5, 0);
      const Events after = LocalEvents(2026, 11, day + 1, 0, BODY_MOON, 51.5, 0);
      EXPECT_GT(before.rise, 22.0) << day;  // the rise before came late the previous evening
      EXPECT_LT(after.rise, 2.0) << day;    // and the next just after midnight
    } else {
      EXPECT_GE(e.rise, 0) << day;
      EXPECT_LT(e.rise, 24) << day;
    }
    if (e.set != SET_NOT_IN_DAY) {
      EXPECT_GE(e.set, 0) << day;
      EXPECT_LT(e.set, 24) << day;
    }
  }
  EXPECT_EQ(daysWithoutMoonrise, 1);

  // The polar markers lie outside every day and are replaced with marking on,
  // and kept with marking off.
  const Events marked = LocalEvents(2026, 6, 21, 0, BODY_SUN, 80, 15, true);
  EXPECT_EQ(marked.rise, RISE_NOT_IN_DAY);
  EXPECT_EQ(marked.set, SET_NOT_IN_DAY);
  const Events unmarked = LocalEvents(2026, 6, 21, 0, BODY_SUN, 80, 15, false);
  EXPECT_EQ(unmarked.rise, STAYS_ABOVE);
  EXPECT_EQ(unmarked.set, STAYS_ABOVE);
}

}  // namespace
