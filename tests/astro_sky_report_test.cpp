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
  const struct {
    double rise, set;
    int minutes;
  } cases[] = {
      {6.5, 19.75, 795},
      {6 + 59.5 / 60, 19.75, 765},  // the rise shows as 07:00
      {NO_RISE_OR_SET_BEFORE, 12.5, 750},
      {18.0, 6.0, 720},
  };
  for (const auto& c : cases) {
    SkyReport r;
    r.sunRiseHour = c.rise;
    r.sunSetHour = c.set;
    EXPECT_EQ(DayLengthMinutes(r), c.minutes) << c.rise << " " << c.set;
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
// fresh one, also across local midnight and a change of place.
TEST_F(SkyReportTest, CachedReportsAreBitIdenticalToFreshOnes) {
  TimeZoneGuard::Use("Europe/Moscow");
  SkyReportCache cache;
  ObserverLocation observer{55.75, 37.62};
  for (int step = 0; step < 40; ++step) {
    if (step == 30) observer = ObserverLocation{59.94, 30.31};
    // From 19:00 to 23:50 UT: local midnight at 21:00 UT.
    const CalendarRecord now = At(2026, 12, 15, 19, step * 7 + 3);
    SkyReport cached, fresh;
    ComputeSkyReportAt(cached, now, 3, observer, &cache);
    ComputeSkyReportAt(fresh, now, 3, observer);
    EXPECT_EQ(std::memcmp(&cached, &fresh, sizeof cached), 0) << step;
  }
}

}  // namespace
