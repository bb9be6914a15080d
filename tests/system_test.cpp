#include "platform/system/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Sets or clears environment variables for one test and puts them back after.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wasSet) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
    tzset();
  }
  // A null value clears the variable.
  void Set(const char* name, const char* value) {
    const char* old = getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  struct Saved {
    std::string name;
    bool wasSet;
    std::string value;
  };
  std::vector<Saved> saved_;
};

time_t Utc(const char* timestamp) {
  time_t moment = 0;
  EXPECT_TRUE(ParseUtcTimestamp(timestamp, &moment)) << timestamp;
  return moment;
}

TEST(Clock, FixedClockHoldsUntilReleased) {
  FixClock(1700000000);
  EXPECT_EQ(CurrentTime(), 1700000000);
  EXPECT_EQ(CurrentTime(), 1700000000);
  ReleaseClock();
  const time_t before = time(nullptr);
  const time_t now = CurrentTime();
  const time_t after = time(nullptr);
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(ParseUtcTimestamp, AcceptsTheFourForms) {
  struct Case {
    const char* text;
    time_t expected;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-01-01T12:00:00Z", 946728000},
      {"2000-01-01T12:00:00", 946728000},
      {"2000-01-01T12:00Z", 946728000},
      {"2000-01-01T12:00", 946728000},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2000-02-29T00:00Z", 951782400},
      {"1969-12-31T23:59:59Z", -1},
      {"2038-01-19T03:14:08Z", 2147483648},
  };
  for (const Case& c : cases) {
    time_t moment = 12345;
    EXPECT_TRUE(ParseUtcTimestamp(c.text, &moment)) << c.text;
    EXPECT_EQ(moment, c.expected) << c.text;
  }
}

// The calendar of our own against the C library's from 1582 to 9999, far
// beyond the years that --at takes, at every day's edges and random seconds,
// both ways: fields from a moment, and the moment parsed back from them.
TEST(UtcCalendarFields, AgreeWithTheLibraryAndParseBack) {
  const time_t first = -12244089600;  // 1582-01-01
  const time_t last = 253402300799;   // 9999-12-31T23:59:59
  std::vector<time_t> moments = {first, -1, 0, 1, 86399, 86400, 951782400, 1709251199, 2147483648, last};
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    moments.push_back(first + static_cast<time_t>(state % static_cast<uint64_t>(last - first)));
  }
  for (const time_t moment : moments) {
    std::tm expected{};
    ASSERT_NE(gmtime_r(&moment, &expected), nullptr);
    const std::tm fields = UtcCalendarFields(moment);
    ASSERT_EQ(std::make_tuple(fields.tm_year, fields.tm_mon, fields.tm_mday, fields.tm_hour, fields.tm_min,
                              fields.tm_sec, fields.tm_wday, fields.tm_yday),
              std::make_tuple(expected.tm_year, expected.tm_mon, expected.tm_mday, expected.tm_hour,
                              expected.tm_min, expected.tm_sec, expected.tm_wday, expected.tm_yday))
        << moment;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    time_t parsed = 0;
    ASSERT_TRUE(ParseUtcTimestamp(text, &parsed)) << text;
    ASSERT_EQ(parsed, moment) << text;
  }
}

TEST(ParseUtcTimestamp, RefusesAnythingElseAndLeavesTheOutput) {
  const char* const cases[] = {
      "",
      "2024-01-01",
      "2024-01-01T",
      "2024-01-01T12",
      "2024-01-01T12:0",
      "2024-01-01T12:00:0",
      "2024-1-01T12:00",
      "24-01-01T12:00",
      "20240-01-01T12:00",
      "2024-01-01 12:00",
      "2024-01-01t12:00",
      "2024/01/01T12:00",
      " 2024-01-01T12:00",
      "2024-01-01T12:00 ",
      "2024-01-01T12:00ZZ",
      "2024-01-01T12:00:00+01:00",
      "2024-01-01T12:00:00.5Z",
      "2024-01-01T12:00:Z",
      "+024-01-01T12:00",
      "2024-01-01T-1:00",
      "2024-00-10T00:00",
      "2024-13-10T00:00",
      "2024-01-00T00:00",
      "2024-01-32T00:00",
      "2024-04-31T00:00",
      "2023-02-29T00:00",
      "1900-02-29T00:00",
      "2024-01-01T24:00",
      "2024-01-01T23:60",
      "2024-01-01T23:59:60",
  };
  for (const char* text : cases) {
    time_t moment = 12345;
    EXPECT_FALSE(ParseUtcTimestamp(text, &moment)) << '"' << text << '"';
    EXPECT_EQ(moment, 12345) << '"' << text << '"';
  }
  time_t moment = 12345;
  EXPECT_FALSE(ParseUtcTimestamp(nullptr, &moment));
  EXPECT_EQ(moment, 12345);
}

// The date and time fields are the UTC reader's; what is new is the zone.
TEST(ParseZonedTimestamp, TakesZOrAnOffsetFromUtc) {
  struct Case {
    const char* text;
    time_t expected;
  };
  const Case cases[] = {
      {"2026-12-15T10:00:00Z", 1797328800},
      {"2026-12-15T10:00Z", 1797328800},
      {"2026-12-15T13:00:00+03:00", 1797328800},
      {"2026-12-15T13:00+0300", 1797328800},
      {"2026-12-15T13:00:00+03", 1797328800},
      {"2026-12-15T05:00:00-05:00", 1797328800},
      {"2026-12-15T04:30:00-05:30", 1797328800},
      {"2026-12-15T10:00:00+00:00", 1797328800},
      {"2026-12-15T10:00:00-00:00", 1797328800},
      {"2026-12-16T09:59:00+23:59", 1797328800},
      {"2024-03-01T00:30:00+01:00", 1709249400},  // back to a leap day
      {"1969-12-31T19:00:00-05:00", 0},
  };
  for (const Case& c : cases) {
    time_t moment = 12345;
    EXPECT_TRUE(ParseZonedTimestamp(c.text, &moment)) << c.text;
    EXPECT_EQ(moment, c.expected) << c.text;
  }
}

TEST(ParseZonedTimestamp, RefusesNoZoneOrABadOneAndLeavesTheOutput) {
  const char* const cases[] = {
      "2026-12-15T10:00:00",
      "2026-12-15T10:00",
      "2026-12-15T10:00:00z",
      "2026-12-15T10:00:00ZZ",
      "2026-12-15T10:00:00Z+03:00",
      "2026-12-15T13:00:00+03:00Z",
      "2026-12-15T13:00:00+3:00",
      "2026-12-15T13:00:00+03:0",
      "2026-12-15T13:00:00+03:",
      "2026-12-15T13:00:00+030",
      "2026-12-15T13:00:00+03000",
      "2026-12-15T13:00:00+0300:",
      "2026-12-15T13:00:00+03:00 ",
      "2026-12-15T13:00:00 +03:00",
      "2026-12-15T13:00:00+24:00",
      "2026-12-15T13:00:00+03:60",
      "2026-12-15T13:00:00++03:00",
      "2026-12-15T13:00:00+",
      "2026-12-15T13:00:00\xe2\x88\x92" "03:00",  // a minus sign, not a hyphen
      "2026-12-15T13:00:00.5+03:00",
      "2026-02-29T13:00:00+03:00",
      "2026-12-15T24:00:00+03:00",
  };
  for (const char* text : cases) {
    time_t moment = 12345;
    EXPECT_FALSE(ParseZonedTimestamp(text, &moment)) << '"' << text << '"';
    EXPECT_EQ(moment, 12345) << '"' << text << '"';
  }
  time_t moment = 12345;
  EXPECT_FALSE(ParseZonedTimestamp(nullptr, &moment));
  EXPECT_EQ(moment, 12345);
}

struct TimeZoneCase {
  const char* zone;
  const char* moment;
  long bias;
  long daylightBias;
  bool daylightInEffect;
};

void PrintTo(const TimeZoneCase& c, std::ostream* out) { *out << c.zone << " at " << c.moment; }

class TimeZoneTest : public testing::TestWithParam<TimeZoneCase> {};

TEST_P(TimeZoneTest, MatchesTheZoneAtTheMoment) {
  const TimeZoneCase& c = GetParam();
  ScopedEnvironment environment;
  environment.Set("TZ", c.zone);
  const time_t moment = Utc(c.moment);
  const TimeZoneInformation info = GetTimeZoneInformationAt(moment);
  EXPECT_EQ(info.bias, c.bias);
  EXPECT_EQ(info.standardBias, 0);
  EXPECT_EQ(info.daylightBias, c.daylightBias);
  EXPECT_EQ(info.daylightInEffect, c.daylightInEffect);

  // UTC = local time + bias + the bias of the season in force.
  tm local = {};
  localtime_r(&moment, &local);
  const long seasonBias = info.daylightInEffect ? info.daylightBias : info.standardBias;
  EXPECT_EQ(-(info.bias + seasonBias) * 60, local.tm_gmtoff);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, TimeZoneTest,
    testing::Values(
        TimeZoneCase{"Europe/Moscow", "2024-01-15T12:00Z", -180, 0, false},
        TimeZoneCase{"Europe/Moscow", "2024-07-15T12:00Z", -180, 0, false},
        TimeZoneCase{"America/New_York", "2024-01-15T12:00Z", 300, -60, false},
        TimeZoneCase{"America/New_York", "2024-07-15T12:00Z", 300, -60, true},
        // Clocks go forward at 02:00 EST (07:00 UTC) on 10 March 2024 ...
        TimeZoneCase{"America/New_York", "2024-03-10T06:59:59Z", 300, -60, false},
        TimeZoneCase{"America/New_York", "2024-03-10T07:00:00Z", 300, -60, true},
        // ... and back at 02:00 EDT (06:00 UTC) on 3 November 2024.
        TimeZoneCase{"America/New_York", "2024-11-03T05:59:59Z", 300, -60, true},
        TimeZoneCase{"America/New_York", "2024-11-03T06:00:00Z", 300, -60, false},
        // Southern hemisphere: summer time over the turn of the year.
        TimeZoneCase{"Australia/Sydney", "2024-01-15T12:00Z", -600, -60, true},
        TimeZoneCase{"Australia/Sydney", "2024-07-15T12:00Z", -600, -60, false},
        TimeZoneCase{"Asia/Kolkata", "2024-07-15T12:00Z", -330, 0, false},
        TimeZoneCase{"America/St_Johns", "2024-01-15T12:00Z", 210, -60, false},
        TimeZoneCase{"America/St_Johns", "2024-07-15T12:00Z", 210, -60, true},
        TimeZoneCase{"Pacific/Tongatapu", "2024-07-15T12:00Z", -780, 0, false},
        TimeZoneCase{"Pacific/Kiritimati", "2024-07-15T12:00Z", -840, 0, false},
        TimeZoneCase{"Etc/GMT+12", "2024-07-15T12:00Z", 720, 0, false},
        // Irish winter time is the daylight-saving season in tzdata, one hour back.
        TimeZoneCase{"Europe/Dublin", "2024-01-15T12:00Z", -60, 60, true},
        TimeZoneCase{"Europe/Dublin", "2024-07-15T12:00Z", -60, 60, false},
        // Names that are no zone: the C library gives UTC.
        TimeZoneCase{"Nowhere/Atlantis", "2024-07-15T12:00Z", 0, 0, false},
        TimeZoneCase{"", "2024-07-15T12:00Z", 0, 0, false}));

TEST(TimeZone, SeesAChangeOfTzWithinTheProcess) {
  ScopedEnvironment environment;
  const time_t moment = Utc("2024-07-15T12:00Z");
  environment.Set("TZ", "Asia/Tokyo");
  EXPECT_EQ(GetTimeZoneInformationAt(moment).bias, -540);
  environment.Set("TZ", "America/Los_Angeles");
  EXPECT_EQ(GetTimeZoneInformationAt(moment).bias, 480);
}

struct LocaleIdCase {
  const char* lcAll;  // null: not set
  const char* lcTime;
  const char* lang;
  unsigned expected;
};

void PrintTo(const LocaleIdCase& c, std::ostream* out) {
  *out << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LC_TIME=" << (c.lcTime ? c.lcTime : "(unset)")
       << " LANG=" << (c.lang ? c.lang : "(unset)");
}

class LocaleIdTest : public testing::TestWithParam<LocaleIdCase> {};

TEST_P(LocaleIdTest, ComesFromTheUsersLocale) {
  const LocaleIdCase& c = GetParam();
  ScopedEnvironment environment;
  environment.Set("LC_ALL", c.lcAll);
  environment.Set("LC_TIME", c.lcTime);
  environment.Set("LANG", c.lang);
  EXPECT_EQ(GetThreadLocaleId(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, LocaleIdTest,
    testing::Values(LocaleIdCase{"de_CH.UTF-8", "ru_RU.UTF-8", "en_GB.UTF-8", 0x0807},
                    LocaleIdCase{nullptr, "ru_RU.UTF-8", "en_GB.UTF-8", 0x0419},
                    LocaleIdCase{"", "ru_RU.UTF-8", "en_GB.UTF-8", 0x0419},
                    LocaleIdCase{nullptr, nullptr, "en_GB.UTF-8", 0x0809},
                    LocaleIdCase{"", "", "en_GB.UTF-8", 0x0809},
                    LocaleIdCase{nullptr, nullptr, nullptr, 0x0409},
                    // LC_ALL=C rules out the other two, as it does for the C library.
                    LocaleIdCase{"C", "ru_RU.UTF-8", "ru_RU.UTF-8", 0x0409},
                    LocaleIdCase{"POSIX", nullptr, "ru_RU.UTF-8", 0x0409},
                    LocaleIdCase{nullptr, "C.UTF-8", "ru_RU.UTF-8", 0x0409}));

INSTANTIATE_TEST_SUITE_P(
    Names, LocaleIdTest,
    testing::Values(LocaleIdCase{nullptr, nullptr, "en_US.UTF-8", 0x0409},
                    LocaleIdCase{nullptr, nullptr, "ru_RU.utf8", 0x0419},
                    LocaleIdCase{nullptr, nullptr, "ru_UA.UTF-8", 0x0419},
                    LocaleIdCase{nullptr, nullptr, "ru", 0x0419},
                    LocaleIdCase{nullptr, nullptr, "de_AT@euro", 0x0C07},
                    LocaleIdCase{nullptr, nullptr, "zh_TW.UTF-8", 0x0404},
                    LocaleIdCase{nullptr, nullptr, "zh_CN.GB18030", 0x0804},
                    LocaleIdCase{nullptr, nullptr, "nl_BE.UTF-8", 0x0813},
                    LocaleIdCase{nullptr, nullptr, "fr_CA.UTF-8", 0x0C0C},
                    LocaleIdCase{nullptr, nullptr, "fr_SN.UTF-8", 0x040C},
                    LocaleIdCase{nullptr, nullptr, "es_MX.UTF-8", 0x080A},
                    LocaleIdCase{nullptr, nullptr, "es_ES.UTF-8", 0x0C0A},
                    LocaleIdCase{nullptr, nullptr, "es_PR.UTF-8", 0x500A},
                    LocaleIdCase{nullptr, nullptr, "ar_EG.UTF-8", 0x0C01},
                    LocaleIdCase{nullptr, nullptr, "ar_QA.UTF-8", 0x4001},
                    LocaleIdCase{nullptr, nullptr, "hr_HR.UTF-8", 0x041A},
                    LocaleIdCase{nullptr, nullptr, "sr_RS", 0x0C1A},
                    LocaleIdCase{nullptr, nullptr, "sr_RS@latin", 0x081A},
                    LocaleIdCase{nullptr, nullptr, "sr_ME.UTF-8@latin", 0x081A},
                    LocaleIdCase{nullptr, nullptr, "ms_BN", 0x083E},
                    LocaleIdCase{nullptr, nullptr, "sv_FI.UTF-8", 0x081D},
                    LocaleIdCase{nullptr, nullptr, "nn_NO.UTF-8", 0x0814},
                    LocaleIdCase{nullptr, nullptr, "pt_PT.UTF-8", 0x0816},
                    LocaleIdCase{nullptr, nullptr, "kok_IN", 0x0457},
                    LocaleIdCase{nullptr, nullptr, "syr", 0x045A},
                    LocaleIdCase{nullptr, nullptr, "en_gb.utf8", 0x0809},
                    LocaleIdCase{nullptr, nullptr, "xx_YY.UTF-8", 0x0409},
                    LocaleIdCase{nullptr, nullptr, "ruRU", 0x0409},
                    LocaleIdCase{nullptr, nullptr, "averyveryverylonglanguage_RU", 0x0409}));

}  // namespace
