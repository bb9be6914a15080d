#include "platform/system/date_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "calendar_support.h"
#include "platform/system/system.h"

namespace {

// Puts the C runtime's time and number categories and TZ back after each test.
class DateTextTest : public testing::Test {
 protected:
  void TearDown() override {
    setlocale(LC_TIME, savedTime_.c_str());
    setlocale(LC_NUMERIC, savedNumeric_.c_str());
  }

  static void UseLocale(int category, const char* name) {
    ASSERT_NE(setlocale(category, name), nullptr) << name << " is not installed";
  }

 private:
  std::string savedTime_ = setlocale(LC_TIME, nullptr);
  std::string savedNumeric_ = setlocale(LC_NUMERIC, nullptr);
  TimeZoneGuard zone_{"UTC"};
};

time_t Utc(const char* timestamp) {
  time_t moment = 0;
  EXPECT_TRUE(ParseUtcTimestamp(timestamp, &moment)) << timestamp;
  return moment;
}

std::string LongDate(time_t moment) {
  std::string text;
  EXPECT_TRUE(FormatLongDate(moment, &text));
  return text;
}

std::string LongTime(time_t moment) {
  std::string text;
  EXPECT_TRUE(FormatLongTime(moment, &text));
  return text;
}

struct LocalMomentCase {
  const char* timeLocale;
  const char* zone;
  const char* moment;
  std::vector<const char*> dateParts;  // in the order the locale writes them
  const char* time;
};

// English times put a narrow no-break space (U+202F) before the day period,
// as ICU 72's locale data has them.
const LocalMomentCase LOCAL_MOMENT_CASES[] = {
    {"en_US.UTF-8", "UTC", "2026-12-15T10:00:00Z", {"Tuesday", "December", "15", "2026"}, "10:00:00\u202FAM"},
    {"ru_RU.UTF-8", "UTC", "2026-12-15T10:00:00Z", {"вторник", "15", "декабря", "2026"}, "10:00:00"},
    {"ru_RU.UTF-8", "Europe/Moscow", "2026-12-15T10:00:00Z", {"вторник", "15", "декабря", "2026"}, "13:00:00"},
    {"en_US.UTF-8", "Europe/Moscow", "2026-12-15T10:00:00Z", {"Tuesday", "December", "15", "2026"}, "1:00:00\u202FPM"},
    // The zone's offset moves the date too.
    {"ru_RU.UTF-8", "Europe/Moscow", "2026-12-15T22:30:00Z", {"среда", "16", "декабря", "2026"}, "01:30:00"},
    {"en_US.UTF-8", "America/New_York", "2026-01-01T00:30:00Z", {"Wednesday", "December", "31", "2025"},
     "7:30:00\u202FPM"},
    // Daylight saving time at the moment itself.
    {"en_US.UTF-8", "America/New_York", "2026-07-15T10:00:00Z", {"Wednesday", "July", "15", "2026"},
     "6:00:00\u202FAM"},
    // A POSIX rule instead of a zone name, and a TZ that names no zone (UTC).
    {"ru_RU.UTF-8", "IST-5:30", "2026-12-15T10:00:00Z", {"вторник", "15", "декабря", "2026"}, "15:30:00"},
    {"ru_RU.UTF-8", "Nowhere/Atlantis", "2026-12-15T10:00:00Z", {"вторник", "15", "декабря", "2026"}, "10:00:00"},
    // The C locale has no language; it writes American English.
    {"C", "UTC", "2026-12-15T10:00:00Z", {"Tuesday", "December", "15", "2026"}, "10:00:00\u202FAM"},
    {"C.UTF-8", "UTC", "2026-12-15T10:00:00Z", {"Tuesday", "December", "15", "2026"}, "10:00:00\u202FAM"},
    {"POSIX", "UTC", "2026-12-15T10:00:00Z", {"Tuesday", "December", "15", "2026"}, "10:00:00\u202FAM"},
};

// Consecutive cases change TZ and LC_TIME, so each call must read both afresh;
// TZ is changed without telling the C library (tzset), as a user's
// environment is.
TEST_F(DateTextTest, LocalDateAndTimeFollowTzAndTheTimeLocale) {
  for (const LocalMomentCase& c : LOCAL_MOMENT_CASES) {
    SCOPED_TRACE(testing::Message() << c.timeLocale << " " << c.zone << " " << c.moment);
    UseLocale(LC_TIME, c.timeLocale);
    setenv("TZ", c.zone, 1);
    const time_t moment = Utc(c.moment);

    const std::string date = LongDate(moment);
    size_t position = 0;
    for (const char* part : c.dateParts) {
      const size_t found = date.find(part, position);
      EXPECT_NE(found, std::string::npos) << "\"" << part << "\" missing or out of order in \"" << date << "\"";
      if (found != std::string::npos) position = found + std::string(part).size();
    }
    EXPECT_EQ(LongTime(moment), c.time);
  }
}

TEST_F(DateTextTest, NumbersDoNotFollowTheNumberLocale) {
  const time_t moment = Utc("2026-12-15T10:00:00Z");
  for (const char* timeLocale : {"en_US.UTF-8", "ru_RU.UTF-8"}) {
    UseLocale(LC_TIME, timeLocale);
    UseLocale(LC_NUMERIC, "C");
    const std::string date = LongDate(moment);
    const std::string time = LongTime(moment);
    for (const char* numberLocale : {"ru_RU.UTF-8", "en_US.UTF-8"}) {
      UseLocale(LC_NUMERIC, numberLocale);
      EXPECT_EQ(LongDate(moment), date) << timeLocale << " with numbers of " << numberLocale;
      EXPECT_EQ(LongTime(moment), time) << timeLocale << " with numbers of " << numberLocale;
    }
  }
}

TEST_F(DateTextTest, MomentTheCLibraryCannotPlaceIsRefused) {
  const time_t beyondAnyYear = std::numeric_limits<time_t>::max();
  std::string text = "kept";
  EXPECT_FALSE(FormatLongDate(beyondAnyYear, &text));
  EXPECT_FALSE(FormatLongTime(beyondAnyYear, &text));
  EXPECT_EQ(text, "kept");
}

TEST(IcuLocaleForPosixLocale, DropsTheCodesetAndKeepsScriptModifiers) {
  struct Case {
    const char* posixName;
    const char* icuName;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "en_US"},
      {"ru_RU.utf8", "ru_RU"},
      {"de_CH", "de_CH"},
      {"eo.UTF-8", "eo"},
      {"sr_RS@latin", "sr_Latn_RS"},
      {"uz_UZ.UTF-8@cyrillic", "uz_Cyrl_UZ"},
      {"de_DE.ISO-8859-15@euro", "de_DE"},
      {"C", "en_US_POSIX"},
      {"C.UTF-8", "en_US_POSIX"},
      {"POSIX", "en_US_POSIX"},
      {"", "en_US_POSIX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IcuLocaleForPosixLocale(c.posixName), c.icuName) << c.posixName;
  }
}

}  // namespace
