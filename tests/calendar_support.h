// Helpers for tests of the astronomy engine: calendar records written as
// dates, and a TZ that holds for one scope.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "screensaver/astro/time_scales.h"

inline CalendarRecord At(double year, double month, double day, double hour = 0, double minute = 0,
                         double second = 0) {
  CalendarRecord r;
  r.year = year;
  r.month = month;
  r.day = day;
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  return r;
}

// Sets TZ for the guard's lifetime and restores the previous value.
class TimeZoneGuard {
 public:
  explicit TimeZoneGuard(const char* zone) {
    const char* previous = std::getenv("TZ");
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) previous_ = previous;
    Use(zone);
  }
  ~TimeZoneGuard() {
    if (hadPrevious_) setenv("TZ", previous_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

  static void Use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool hadPrevious_ = false;
  std::string previous_;
};
