// The running program's side of the sky report: the start-up location, the
// zone's hours, the clock, and the panel's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "common/settings_store.h"
#include "calendar_support.h"
#include "config_home_fixture.h"
#include "platform/system/system.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/app/ui_text.h"

namespace {

// Linux switches the process's zone through TZ at once; Wine reads TZ only
// when a process starts, so there a zone's cases run only in the runs of this
// program started in that zone, and skip in the others.
bool UseZone(const char* zone) {
#ifdef _WIN32
  const char* processZone = std::getenv("TZ");
  return processZone != nullptr && std::strcmp(processZone, zone) == 0;
#else
  TimeZoneGuard::Use(zone);
  return true;
#endif
}

void LeaveZone() {
#ifndef _WIN32
  unsetenv("TZ");
  tzset();
#endif
}

time_t Moment(const char* iso) {
  time_t t = 0;
  EXPECT_TRUE(ParseUtcTimestamp(iso, &t)) << iso;
  return t;
}

TEST(LongitudeFromZoneBias, RoundsHalvesUpAndClamps) {
  const struct {
    long bias;
    double longitude;
  } cases[] = {{-330, 90}, {210, -45}, {-780, 180}, {720, -180}, {-180, 45}, {0, 0}, {-345, 90}, {270, -60}};
  for (const auto& c : cases) EXPECT_EQ(LongitudeFromZoneBias(c.bias), c.longitude) << c.bias;
}

TEST(TimeZoneHoursAt, IncludesDaylightSaving) {
  const struct {
    const char* zone;
    const char* moment;
    double hours;
  } cases[] = {
      {"Europe/Moscow", "2026-12-15T10:00:00Z", 3},
      {"America/New_York", "2026-01-15T12:00:00Z", -5},
      {"America/New_York", "2026-07-15T12:00:00Z", -4},
      // The clocks go forward at 07:00 UT on 2026 March 8 and back at 06:00 UT
      // on November 1.
      {"America/New_York", "2026-03-08T06:59:59Z", -5},
      {"America/New_York", "2026-03-08T07:00:00Z", -4},
      {"America/New_York", "2026-11-01T05:59:59Z", -4},
      {"America/New_York", "2026-11-01T06:00:00Z", -5},
      {"Australia/Sydney", "2026-01-15T00:00:00Z", 11},
      {"Australia/Sydney", "2026-07-15T00:00:00Z", 10},
      {"Asia/Kolkata", "2026-07-15T00:00:00Z", 5.5},
      {"Nowhere/Atlantis", "2026-07-15T00:00:00Z", 0},
  };
  for (const auto& c : cases) {
    if (!UseZone(c.zone)) continue;
    EXPECT_EQ(TimeZoneHoursAt(Moment(c.moment)), c.hours) << c.zone << " " << c.moment;
  }
  LeaveZone();
}

class StartupLocationTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    if (!UseZone("Asia/Kolkata")) {
      GTEST_SKIP() << "the default longitude is UT+5:30's, and TZ names another zone";
    }
    ASSERT_TRUE(EnsureSettingsKey());
  }
  void TearDown() override {
    LeaveZone();
    ConfigHomeTest::TearDown();
  }
  static void Store(const char* name, double value) {
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, sizeof value));
  }
  const time_t moment_ = Moment("2026-12-15T10:00:00Z");
};

TEST_F(StartupLocationTest, StoredLocationIsUsed) {
  Store(LATITUDE_SETTING, -33.87);
  Store(LONGITUDE_SETTING, 151.21);
  ObserverLocation location;
  EXPECT_FALSE(LoadStartupLocation(&location, true, moment_));
  EXPECT_EQ(location.latitude, -33.87);
  EXPECT_EQ(location.longitude, 151.21);
}

TEST_F(StartupLocationTest, MissingValuesTakeTheDefaults) {
  ObserverLocation location;
  EXPECT_TRUE(LoadStartupLocation(&location, true, moment_));
  EXPECT_EQ(location.latitude, DEFAULT_LATITUDE_ENGLISH);
  EXPECT_EQ(location.longitude, 90);  // UT+5:30 rounds to 6 hours
  EXPECT_TRUE(LoadStartupLocation(&location, false, moment_));
  EXPECT_EQ(location.latitude, DEFAULT_LATITUDE_RUSSIAN);

  // A stored latitude stays in use when only the longitude is missing.
  Store(LATITUDE_SETTING, 12.5);
  EXPECT_TRUE(LoadStartupLocation(&location, true, moment_));
  EXPECT_EQ(location.latitude, 12.5);
  EXPECT_EQ(location.longitude, 90);
}

// Beyond ±90° latitude or ±180° longitude a stored value names no place: it
// counts as missing; the bounds themselves are places.
TEST_F(StartupLocationTest, OutOfRangeValuesCountAsMissing) {
  struct Case {
    double latitude, longitude;
    bool usable;
  };
  for (const Case& c : {Case{90, 180, true}, Case{-90, -180, true}, Case{90.5, 10, false}, Case{-91, 10, false},
                        Case{10, 180.01, false}, Case{10, 999.35, false}}) {
    Store(LATITUDE_SETTING, c.latitude);
    Store(LONGITUDE_SETTING, c.longitude);
    ObserverLocation location;
    EXPECT_EQ(LoadStartupLocation(&location, true, moment_), !c.usable) << c.latitude << " " << c.longitude;
    EXPECT_LE(std::fabs(location.latitude), 90);
    EXPECT_LE(std::fabs(location.longitude), 180);
    if (c.usable) {
      EXPECT_EQ(location.latitude, c.latitude);
    }
  }
}

TEST_F(StartupLocationTest, UnusableValuesCountAsMissing) {
  Store(LATITUDE_SETTING, std::numeric_limits<double>::quiet_NaN());
  Store(LONGITUDE_SETTING, std::numeric_limits<double>::infinity());
  ObserverLocation location;
  EXPECT_TRUE(LoadStartupLocation(&location, true, moment_));
  EXPECT_EQ(location.latitude, DEFAULT_LATITUDE_ENGLISH);
  EXPECT_EQ(location.longitude, 90);

  // Four bytes would fill half of the double.
  const float shortValue = 51.5f;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, LATITUDE_SETTING, &shortValue, sizeof shortValue));
  Store(LONGITUDE_SETTING, 10);
  EXPECT_TRUE(LoadStartupLocation(&location, true, moment_));
  EXPECT_EQ(location.latitude, DEFAULT_LATITUDE_ENGLISH);
  EXPECT_EQ(location.longitude, 10);
}

TEST(ComputeSkyReport, ReadsTheProcessClockAndZone) {
  const bool inMoscow = UseZone("Europe/Moscow");
  if (inMoscow) {
    observerLocation = ObserverLocation{55.75, 37.62};
    for (const char* iso : {"2026-12-15T10:00:00Z", "2026-12-15T21:30:00Z"}) {
      const time_t moment = Moment(iso);
      FixClock(moment);
      ComputeSkyReport();
      SkyReport expected;
      ComputeSkyReportAt(expected, UtcCalendarRecord(moment), 3, observerLocation);
      EXPECT_EQ(std::memcmp(&skyReport, &expected, sizeof expected), 0) << iso;
    }
  }
  const bool inSydney = UseZone("Australia/Sydney");
  if (inSydney) {
    observerLocation = ObserverLocation{-33.87, 151.21};
    FixClock(Moment("2026-10-03T15:00:00Z"));  // 01:00 standard time, the night the clocks go forward
    ComputeSkyReport();
    EXPECT_EQ(skyReport.timeZoneHours, 10);
    FixClock(Moment("2026-10-03T17:00:00Z"));  // 04:00 summer time
    ComputeSkyReport();
    EXPECT_EQ(skyReport.timeZoneHours, 11);
    // The UT date is still October 3, so the rise is that date's, on the
    // summer clock: the almanac's low-precision formulae give 06:31; within 2
    // minutes.
    EXPECT_NEAR(skyReport.sunRiseHour, 6 + 31 / 60.0, 2 / 60.0);
  }
  ReleaseClock();
  LeaveZone();
  if (!inMoscow && !inSydney) GTEST_SKIP() << "TZ names neither Moscow's zone nor Sydney's";
}

class PanelTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadUiTexts();
    SelectUiLanguage(STORED_LANGUAGE_ENGLISH);
  }
};

TEST(PanelFormat, ClockAndAngles) {
  char buffer[64];
  EXPECT_STREQ(FormatPanelClock(7 - 5 / 3600.0, buffer, sizeof buffer), "07:00");
  EXPECT_STREQ(FormatPanelClock(13.25, buffer, sizeof buffer), "13:15");
  EXPECT_STREQ(FormatPanelClock(0, buffer, sizeof buffer), "00:00");
  EXPECT_STREQ(FormatEventHour(1e200, buffer, sizeof buffer), "--");
  EXPECT_STREQ(FormatEventHour(-1e200, buffer, sizeof buffer), "--");
  const struct {
    double degrees;
    const char* text;
  } angles[] = {
      {-0.5, "-00\xB0 30' 00\""},
      {-5.25, "-5\xB0 15' 00\""},
      {-12.5, "-12\xB0 30' 00\""},
      {55.75, "55\xB0 45' 00\""},
      {37.62, "37\xB0 37' 12\""},
      {359.99999, "00\xB0 00' 00\""},
      {10 + 59 / 60.0 + 59.5 / 3600, "11\xB0 00' 00\""},  // half a second rounds up into the next degree
      {180, "180\xB0 00' 00\""},
  };
  for (const auto& a : angles) EXPECT_STREQ(FormatDegrees(a.degrees, buffer, sizeof buffer), a.text) << a.degrees;
}

TEST_F(PanelTextTest, FillsEveryRowFromTheReport) {
  SkyReport report;
  report.sunZodiacSign = 8;
  report.moonZodiacSign = 12;  // outside the signs: no zodiac text
  report.sunRiseHour = 6.5;
  report.sunSetHour = 19.75;
  report.moonRiseHour = NO_RISE_OR_SET_BEFORE;
  report.moonSetHour = NO_RISE_OR_SET_AFTER;
  report.sunAltitude = -0.5;
  report.lunarDayNumber = -1;
  std::strcpy(report.lunarDayText, "11/12(14:05)");
  PanelTexts t;
  FillPanelTexts(report, ObserverLocation{0, 0}, true, t);
  EXPECT_STREQ(t.sun.title, "Sun:");
  EXPECT_STREQ(t.sun.zodiac, "In zodiac sign Sagittarius");
  EXPECT_STREQ(t.moon.zodiac, "");
  EXPECT_STREQ(t.sun.rise, "06:30");
  EXPECT_STREQ(t.moon.rise, "--");
  EXPECT_STREQ(t.moon.set, "--");
  EXPECT_STREQ(t.sun.height, "-00\xB0 30' 00\"");
  EXPECT_STREQ(t.dayLength, "13:15");
  EXPECT_STREQ(t.lunarDay, "--");  // the text is shown only for a determined day
  EXPECT_STREQ(t.setUpLocation, "Set up your own location!");
  EXPECT_STREQ(t.latitude, "00\xB0 00' 00\" S");
  EXPECT_STREQ(t.longitude, "00\xB0 00' 00\" W");

  report.lunarDayNumber = 12;
  FillPanelTexts(report, ObserverLocation{-33.5, 151.25}, false, t);
  EXPECT_STREQ(t.lunarDay, "11/12(14:05)");
  EXPECT_STREQ(t.setUpLocation, "");
  EXPECT_STREQ(t.latitude, "33\xB0 30' 00\" S");
  EXPECT_STREQ(t.longitude, "151\xB0 15' 00\" E");
}

TEST_F(PanelTextTest, RussianLabels) {
  SelectUiLanguage(STORED_LANGUAGE_RUSSIAN);
  SkyReport report;
  report.moonZodiacSign = 11;
  PanelTexts t;
  FillPanelTexts(report, ObserverLocation{55.75, 37.62}, false, t);
  EXPECT_STREQ(t.moon.title, "\xCB\xF3\xED\xE0:");  // "Луна:"
  // The Russian label ends in a colon already; one space joins the sign name.
  EXPECT_STREQ(t.moon.zodiac, "\xC2 \xE7\xED\xE0\xEA\xE5 \xE7\xEE\xE4\xE8\xE0\xEA\xE0: \xD0\xFB\xE1\xFB");
}

}  // namespace
