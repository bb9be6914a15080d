// The lunar-day count, the new-moon search and the clock format of the text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "screensaver/astro/lunar_day.h"
#include "screensaver/astro/rise_set.h"
#include "calendar_support.h"

namespace {

CalendarRecord LocalMoment(int year, int month, int day, double localHour, double zoneHours) {
  CalendarRecord r;
  r.year = year;
  r.month = month;
  r.day = day;
  r.hour = localHour - zoneHours;
  return r;
}

struct LunarDay {
  int number;
  std::string text;
};

LunarDay LunarDayAt(const CalendarRecord& now, double zoneHours, ObserverLocation observer) {
  char text[LUNAR_DAY_TEXT_SIZE];
  const int n = ComputeLunarDay(now, zoneHours, observer, text, sizeof text);
  return {n, text};
}

class LunarDayTest : public ::testing::Test {
 protected:
  TimeZoneGuard zone_{"Europe/Moscow"};
};

TEST(FormatClockTime, TruncatesMinutes) {
  const struct {
    double hours;
    const char* text;
  } cases[] = {{6.5, "06:30"}, {0, "00:00"}, {23.9999, "23:59"}, {14.0999, "14:05"}, {7, "07:00"}};
  for (const auto& c : cases) {
    char buffer[8];
    EXPECT_STREQ(FormatClockTime(c.hours, buffer, sizeof buffer), c.text) << c.hours;
  }
}

TEST_F(LunarDayTest, NewMoonMatchesPublishedInstant) {
  // The new moon of 2024 April 8 (the total solar eclipse) was at 18:21 UT;
  // the truncated series place it within 5 minutes.
  CalendarRecord after = LocalMoment(2024, 4, 15, 0, 0);
  CalendarRecord eclipseDay = LocalMoment(2024, 4, 8, 0, 0);
  const double hours = (FindNewMoon(after) - DaysSinceJ2000(eclipseDay)) * 24;
  EXPECT_NEAR(hours, 18 + 21 / 60.0, 5 / 60.0);
  // From just after the new moon the search still finds it, not the next one.
  CalendarRecord justAfter = LocalMoment(2024, 4, 8, 19, 0);
  EXPECT_NEAR(FindNewMoon(justAfter), FindNewMoon(after), 1e-6);
}

// Walks a month at Moscow and checks what the count promises: the text names
// the day's lunar days in order, the number now is one of them, and the count
// carries from one date to the next.
TEST_F(LunarDayTest, CountFollowsMoonrisesAndNewMoons) {
  const ObserverLocation moscow{55.75, 37.62};
  const double zone = 3;
  const std::regex form(R"(^(\d+)(?:/(\d+)\((\d\d:\d\d)\))?(?:/(\d+)\((\d\d:\d\d)\))?$)");
  int previousLast = -1;
  int newMoonDates = 0, datesWithoutMoonrise = 0;
  for (int day = 1; day <= 31; ++day) {
    const LunarDay noon = LunarDayAt(LocalMoment(2026, 12, day, 12, zone), zone, moscow);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(noon.text, m, form)) << day << ": " << noon.text;
    const int first = std::stoi(m[1]);
    std::vector<int> numbers{first};
    std::vector<double> changes;
    for (int part : {2, 4}) {
      if (!m[part].matched) continue;
      numbers.push_back(std::stoi(m[part]));
      const std::string clock = m[part + 1];
      changes.push_back(std::stoi(clock.substr(0, 2)) + std::stoi(clock.substr(3, 2)) / 60.0);
    }
    if (previousLast > 0) {
      EXPECT_EQ(first, previousLast) << day;
    }
    previousLast = numbers.back();
    if (numbers.size() == 1) ++datesWithoutMoonrise;
    if (numbers.size() == 3) {
      ++newMoonDates;
      EXPECT_TRUE(numbers[1] == 1 || numbers[2] == 1) << noon.text;
    }
    // Just after midnight the first number holds; just before the next
    // midnight the last; just after each change the number that follows it.
    EXPECT_EQ(LunarDayAt(LocalMoment(2026, 12, day, 0.01, zone), zone, moscow).number, first) << day;
    EXPECT_EQ(LunarDayAt(LocalMoment(2026, 12, day, 23.99, zone), zone, moscow).number, numbers.back()) << day;
    for (size_t i = 0; i < changes.size(); ++i) {
      const LunarDay after = LunarDayAt(LocalMoment(2026, 12, day, changes[i] + 1.5 / 60, zone), zone, moscow);
      EXPECT_EQ(after.number, numbers[i + 1]) << day << " " << noon.text;
      EXPECT_EQ(after.text, noon.text) << day;
    }
  }
  EXPECT_EQ(newMoonDates, 1);  // 2026 December 9
  EXPECT_GE(datesWithoutMoonrise, 1);
}

TEST_F(LunarDayTest, FollowsTheLocalDateFarFromGreenwich) {
  // Auckland in summer time is UT+13: at 01:00 local the UT date is still the
  // previous one; the lunar day belongs to the local date.
  const ObserverLocation auckland{-36.85, 174.76};
  const LunarDay earlyMorning = LunarDayAt(LocalMoment(2026, 12, 15, 1, 13), 13, auckland);
  const LunarDay lateEvening = LunarDayAt(LocalMoment(2026, 12, 15, 23, 13), 13, auckland);
  const LunarDay dayBefore = LunarDayAt(LocalMoment(2026, 12, 14, 12, 13), 13, auckland);
  EXPECT_EQ(earlyMorning.text, lateEvening.text);
  EXPECT_NE(earlyMorning.text, dayBefore.text);
  // Honolulu is UT-10: at 20:00 local the UT date is already the next one.
  const ObserverLocation honolulu{21.31, -157.86};
  const LunarDay evening = LunarDayAt(LocalMoment(2026, 12, 15, 20, -10), -10, honolulu);
  const LunarDay morning = LunarDayAt(LocalMoment(2026, 12, 15, 6, -10), -10, honolulu);
  EXPECT_EQ(evening.text, morning.text);
}

TEST_F(LunarDayTest, UndeterminedWhereTheMoonNeitherRisesNorSets) {
  // At Tromso the Moon stays up or down for days around its extreme
  // declinations, so a count through the lunation is impossible.
  const ObserverLocation tromso{69.65, 18.96};
  int undetermined = 0;
  for (int day = 1; day <= 28; day += 3) {
    char text[LUNAR_DAY_TEXT_SIZE] = "stale";
    const int n = ComputeLunarDay(LocalMoment(2026, 12, day, 12, 1), 1, tromso, text, sizeof text);
    if (n == -1) {
      ++undetermined;
      EXPECT_STREQ(text, "");
    }
  }
  EXPECT_GT(undetermined, 0);
}

TEST_F(LunarDayTest, ReusedWalkGivesTheSameAnswers) {
  const ObserverLocation moscow{55.75, 37.62};
  LunationWalk walk;
  for (double hour = 20; hour < 28; hour += 0.25) {
    const CalendarRecord now = LocalMoment(2026, 12, 8, hour, 3);
    char cached[LUNAR_DAY_TEXT_SIZE], fresh[LUNAR_DAY_TEXT_SIZE];
    const int a = ComputeLunarDay(now, 3, moscow, cached, sizeof cached, &walk);
    const int b = ComputeLunarDay(now, 3, moscow, fresh, sizeof fresh);
    EXPECT_EQ(a, b) << hour;
    EXPECT_STREQ(cached, fresh) << hour;
  }
}

}  // namespace
