#include "platform/system/system.h"

namespace {

struct ProcessClock {
  bool fixed;
  time_t fixedMoment;
};

ProcessClock processClock = {false, 0};

// Reads exactly `count` decimal digits; the C library's number parsers would
// also take signs, blanks and shorter fields.
bool ReadDigits(const char* text, int count, int* value, const char** end) {
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  *end = text + count;
  return true;
}

bool ReadSeparator(const char* text, char separator, const char** end) {
  if (*text != separator) return false;
  *end = text + 1;
  return true;
}

int DaysInMonth(int year, int month) {
  static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leapYear ? 29 : DAYS[month - 1];
}

// "YYYY-MM-DDTHH:MM", then ":SS" or not, read as if in UTC; *end is where
// the zone, if any, starts.
bool ReadDateTime(const char* text, time_t* moment, const char** end) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const char* p = text;
  if (!ReadDigits(p, 4, &year, &p) || !ReadSeparator(p, '-', &p) || !ReadDigits(p, 2, &month, &p) ||
      !ReadSeparator(p, '-', &p) || !ReadDigits(p, 2, &day, &p) || !ReadSeparator(p, 'T', &p) ||
      !ReadDigits(p, 2, &hour, &p) || !ReadSeparator(p, ':', &p) || !ReadDigits(p, 2, &minute, &p)) {
    return false;
  }
  if (*p == ':' && !ReadDigits(p + 1, 2, &second, &p)) return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return false;
  }
  tm utc = {};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
#ifdef _WIN32
  *moment = _mkgmtime(&utc);
#else
  *moment = timegm(&utc);
#endif
  *end = p;
  return true;
}

// An offset from UTC that ends the text: "+HH:MM", "+HHMM" or "+HH", or the
// same with "-"; in seconds, east positive.
bool ReadOffset(const char* text, long* seconds) {
  const char sign = text[0];
  int hours = 0, minutes = 0;
  const char* p = text + 1;
  if ((sign != '+' && sign != '-') || !ReadDigits(p, 2, &hours, &p)) return false;
  if (*p == ':') {
    if (!ReadDigits(p + 1, 2, &minutes, &p)) return false;
  } else if (*p != '\0' && !ReadDigits(p, 2, &minutes, &p)) {
    return false;
  }
  if (*p != '\0' || hours > 23 || minutes > 59) return false;
  *seconds = (sign == '-' ? -60L : 60L) * (hours * 60 + minutes);
  return true;
}

}  // namespace

time_t CurrentTime() {
  return processClock.fixed ? processClock.fixedMoment : time(nullptr);
}

void FixClock(time_t moment) {
  processClock.fixed = true;
  processClock.fixedMoment = moment;
}

void ReleaseClock() {
  processClock.fixed = false;
}

bool ParseUtcTimestamp(const char* text, time_t* moment) {
  time_t fields = 0;
  const char* p = nullptr;
  if (text == nullptr || !ReadDateTime(text, &fields, &p)) return false;
  if (*p == 'Z') ++p;
  if (*p != '\0') return false;
  *moment = fields;
  return true;
}

bool ParseZonedTimestamp(const char* text, time_t* moment) {
  time_t fields = 0;
  const char* p = nullptr;
  if (text == nullptr || !ReadDateTime(text, &fields, &p)) return false;
  long offsetSeconds = 0;
  if (!(p[0] == 'Z' && p[1] == '\0') && !ReadOffset(p, &offsetSeconds)) return false;
  *moment = fields - offsetSeconds;
  return true;
}
