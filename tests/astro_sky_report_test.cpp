// The sky report: reference day versus local date, polar day and night, the
// day length, the Sun's light direction and the reuse of a day's searches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "screensaver/astro/rise_set.h"
#include "screensaver/astro/sky_report.h"
#include "calendar_support.h"

namespace {

class SkyReportTest : public ::testing::Test {
 protected:
  TimeZoneGuard zone_{"UTC"};
  static SkyReport Report(const CalendarRecord& now, double zone, ObserverLocation observer) {
    SkyReport report;
    ComputeSkyReportAt(report, now, zone, observer);
    return report;
  }
};

TEST_F(SkyReportTest, RiseAndSetReferToTheUtDateLunarDayToTheLocalDate) {
  const ObserverLocation moscow{55.75, 37.62};
  // 01:00 at UT+3 is 22:00 UT of the previous date.
  const SkyReport afterMidnight = Report(At(2026, 12, 14, 22), 3, moscow);
  const SkyReport previousNoon = Report(At(2026, 12, 14, 9), 3, moscow);
  const SkyReport nextNoon = Report(At(2026, 12, 15, 9), 3, moscow);
  EXPECT_EQ(afterMidnight.sunRiseHour, previousNoon.sunRiseHour);
  EXPECT_EQ(afterMidnight.moonSetHour, previousNoon.moonSetHour);
  EXPECT_NE(afterMidnight.sunRiseHour, nextNoon.sunRiseHour);
  EXPECT_STREQ(afterMidnight.lunarDayText, nextNoon.lunarDayText);
  EXPECT_STRNE(afterMidnight.lunarDayText, previousNoon.lunarDayText);

  // 20:00 at UT-5 is 01:00 UT of the next date: the next local date's events.
  const ObserverLocation newYork{40.71, -74.01};
  const SkyReport evening = Report(At(2026, 12, 16, 1), -5, newYork);
  const SkyReport tomorrow = Report(At(2026, 12, 16, 17), -5, newYork);
  EXPECT_EQ(evening.sunRiseHour, tomorrow.sunRiseHour);
  EXPECT_EQ(evening.sunSetHour, tomorrow.sunSetHour);
}

TEST_F(SkyReportTest, ValuesForMoscowAreSensible) {
  const SkyReport r = Report(At(2026, 12, 15, 10), 3, ObserverLocation{55.75, 37.62});
  // The almanac's low-precision solar formulae with the standard altitude of
  // -0.833 degrees give 08:53 and 15:57 local for that date: within 2 minutes.
  EXPECT_NEAR(r.sunRiseHour, 8 + 53 / 60.0, 2 / 60.0);
  EXPECT_NEAR(r.sunSetHour, 15 + 57 / 60.0, 2 / 60.0);
  EXPECT_EQ(r.sunZodiacSign, 8);  // Sagittarius
  EXPECT_GT(r.sunAltitude, 0);
  EXPECT_LT(r.sunAltitude, 11);
  EXPECT_NEAR(r.sunDeclination, -23.3, 0.1);
  EXPECT_GT(r.lunarDayNumber, 0);
}

TEST_F(SkyReportTest, PolarDayAndNight) {
  const ObserverLocation north{80, 15};
  const SkyReport june = Report(At(2026, 6, 21, 12), 1, north);
  EXPECT_EQ(june.sunRiseHour, NO_RISE_OR_SET_AFTER);
  EXPECT_EQ(june.sunSetHour, NO_RISE_OR_SET_AFTER);
  EXPECT_EQ(DayLengthMinutes(june), 1440);
  const SkyReport december = Report(At(2026, 12, 21, 12), 1, north);
  EXPECT_EQ(december.sunRiseHour, NO_RISE_OR_SET_BEFORE);
  EXPECT_EQ(december.sunSetHour, NO_RISE_OR_SET_BEFORE);
  EXPECT_EQ(DayLengthMinutes(december), 0);
  // Exactly at the pole in June the Sun is up all day, not down.
  const SkyReport pole = Report(At(2026, 6, 21, 12), 0, ObserverLocation{90, 0});
  EXPECT_EQ(DayLengthMinutes(pole), 1440);
}

TEST(DayLengthMinutes, FromShownClockTimes) {
  constexpr double NONE_BEFORE = NO_RISE_OR_SET_BEFORE, NONE_AFTER = NO_RISE_OR_SET_AFTER;
  const struct {
    double rise, set, previousRise, nextSet;
    int minutes;
  } cases[] = {
      {6.5, 19.75, NONE_BEFORE, NONE_AFTER, 795},
      {6 + 59.5 / 60, 19.75, NONE_BEFORE, NONE_AFTER, 765},  // the rise shows as 07:00
      {NONE_BEFORE, 12.5, NONE_BEFORE, NONE_AFTER, 750},
      // Daylight over midnight: from 17:54 the day before to 06:00, from
      // 18:00 to 06:15 the day after, or longer than a day.
      {18.0, 6.0, 17.9, NONE_AFTER, 726},
      {18.0, 6.0, NONE_BEFORE, 6.25, 735},
      {18.0, 6.0, NONE_BEFORE, NONE_AFTER, 1440},
  };
  for (const auto& c : cases) {
    SkyReport r;
    r.sunRiseHour = c.rise;
    r.sunSetHour = c.set;
    r.sunPreviousRiseHour = c.previousRise;
    r.sunNextSetHour = c.nextSet;
    EXPECT_EQ(DayLengthMinutes(r), c.minutes) << c.rise << " " << c.set;
  }
}

// Where a place's daylight runs over the computer's midnight, the panel's rise
// and set stay those of the computer's day, and the day length is the
// place's daylight whose noon falls in that day. The references come from
// the almanac's low-precision solar formulae with the standard altitude of
// -0.833 degrees, the rise and set found to the second; the tolerance allows
// for the two shown times' rounding and the engine's own event altitude and
// solar theory, whose minutes grow where the Sun meets the horizon at a
// shallow angle.
TEST_F(SkyReportTest, DayLengthCountsTheDaylightOverTheComputersMidnight) {
  const struct {
    const char* place;
    ObserverLocation observer;
    double zone;         // the computer's, hours
    CalendarRecord now;  // UT
    double referenceMinutes, toleranceMinutes;
  } cases[] = {
      // Sydney's 1 January, 18:47 UT the day before to 09:09 UT: 14 h 22.0 min.
      {"Sydney, computer on UTC", {-33.87, 151.21}, 0, At(2027, 1, 1, 0), 862.0, 2},
      // Tokyo's 15 December, 21:43 UT the day before to 07:29 UT: 9 h 45.8 min.
      {"Tokyo, computer on UTC", {35.68, 139.69}, 0, At(2026, 12, 15, 10), 585.8, 2},
      // Moscow's 15 December, 05:53 to 12:56 UT, on a computer at UT-8.
      {"Moscow, computer at UT-8", {55.75, 37.62}, -8, At(2026, 12, 15, 10), 423.2, 2},
      // Honolulu's 15 December, 17:01 UT to 03:52 UT the day after.
      {"Honolulu, computer on UTC", {21.31, -157.86}, 0, At(2026, 12, 15, 12), 650.8, 2},
      // Reykjavik's 25 March, 07:12 to 19:58 UT, on a computer at UT+9; the
      // days grow by 6.5 min a day there, so the day before would be wrong.
      {"Reykjavik, computer at UT+9", {64.15, -21.94}, 9, At(2027, 3, 25, 3), 765.9, 2},
      // Tromso's 24 November, 09:32 to 11:28 UT, on a computer at UT+13; its
      // days shrink by 20 min a day before the polar night.
      {"Tromso, computer at UT+13", {69.65, 18.96}, 13, At(2026, 11, 24, 5), 116.2, 3},
  };
  for (const auto& c : cases) {
    const SkyReport r = Report(c.now, c.zone, c.observer);
    // The computer's day shows the set first, then the next daylight's rise.
    EXPECT_GE(r.sunSetHour, 0) << c.place;
    EXPECT_LT(r.sunSetHour, r.sunRiseHour) << c.place;
    EXPECT_LT(r.sunRiseHour, 24) << c.place;
    EXPECT_NEAR(DayLengthMinutes(r), c.referenceMinutes, c.toleranceMinutes) << c.place;
  }
}

TEST_F(SkyReportTest, AzimuthsStayWithinTheFoldedRange) {
  const ObserverLocation place{-33.87, 151.21};
  for (int hour = 0; hour < 24; ++hour) {
    const SkyReport r = Report(At(2026, 3, 1, hour, 17), 11, place);
    for (double azimuth : {r.sunAzimuth, r.moonAzimuth}) {
      EXPECT_GT(azimuth, -180) << hour;
      EXPECT_LE(azimuth, 180) << hour;
    }
  }
}

TEST_F(SkyReportTest, SunLightComesFromTheSameSideForEveryObserverUnderTheSun) {
  // An observer standing at the subsolar point sees the light along the same
  // scene direction wherever that point is.
  double reference[3] = {};
  for (int i = 0; i < 4; ++i) {
    SkyReport r;
    r.subsolarLongitude = -150 + 97.0 * i;
    r.sunDeclination = -20 + 13.0 * i;
    const ObserverLocation observer{r.sunDeclination, r.subsolarLongitude};
    double v[3];
    ComputeSunLightPosition(r, observer, v[0], v[1], v[2]);
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(length, 1e19, 1e12);
    for (double& c : v) c /= length;
    if (i == 0) std::memcpy(reference, v, sizeof v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], reference[k], 1e-6) << i;
  }
  // And an observer on the far side sees it from the opposite direction.
  SkyReport r;
  double v[3];
  ComputeSunLightPosition(r, ObserverLocation{0, 180}, v[0], v[1], v[2]);
  EXPECT_NEAR(v[0] / 1e19 + reference[0], 0, 1e-6);
  EXPECT_NEAR(v[1] / 1e19 + reference[1], 0, 1e-6);
  EXPECT_NEAR(v[2] / 1e19 + reference[2], 0, 1e-6);
}

// Refreshes reuse the day's searches; the report must stay bit-identical to a
// fresh one, also across local midnight and a change of place, to one whose
// daylight runs over the computer's midnight.
TEST_F(SkyReportTest, CachedReportsAreBitIdenticalToFreshOnes) {
  TimeZoneGuard::Use("Europe/Moscow");
  SkyReportCache cache;
  ObserverLocation observer{55.75, 37.62};
  for (int step = 0; step < 40; ++step) {
    if (step == 30) observer = ObserverLocation{59.94, 30.31};
    if (step == 35) observer = ObserverLocation{21.31, -157.86};
    // From 19:00 to 23:50 UT: local midnight at 21:00 UT.
    const CalendarRecord now = At(2026, 12, 15, 19, step * 7 + 3);
    SkyReport cached, fresh;
    ComputeSkyReportAt(cached, now, 3, observer, &cache);
    ComputeSkyReportAt(fresh, now, 3, observer);
    EXPECT_EQ(std::memcmp(&cached, &fresh, sizeof cached), 0) << step;
  }
}

}  // namespace
