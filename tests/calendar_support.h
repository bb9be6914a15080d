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
    SetZoneVariable(hadPrevious_ ? previous_.c_str() : nullptr);
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

  static void Use(const char* zone) { SetZoneVariable(ZoneInLibraryNotation(zone)); }

 private:
#ifdef _WIN32
  // The Windows C run-time reads TZ as a name, the hours west of UTC and
  // perhaps a daylight name (whose rules are its own, the United States'):
  // the zones the tests use, in that notation.
  static const char* ZoneInLibraryNotation(const char* zone) {
    static const struct {
      const char* name;
      const char* notation;
    } zones[] = {{"UTC", "UTC0"},
                 {"Europe/Moscow", "MSK-3"},
                 {"America/New_York", "EST5EDT"},
                 {"Australia/Sydney", "AEST-10"}};
    for (const auto& z : zones) {
      if (std::string(z.name) == zone) return z.notation;
    }
    return zone;
  }
  static void SetZoneVariable(const char* value) {
    _putenv_s("TZ", value != nullptr ? value : "");
    _tzset();
  }
#else
  static const char* ZoneInLibraryNotation(const char* zone) { return zone; }
  static void SetZoneVariable(const char* value) {
    if (value != nullptr) setenv("TZ", value, 1);
    else unsetenv("TZ");
    tzset();
  }
#endif

  bool hadPrevious_ = false;
  std::string previous_;
};
