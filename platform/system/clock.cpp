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

constexpr long SECONDS_PER_DAY = 86400;
// Days in a 400-year cycle of the Gregorian calendar.
constexpr long DAYS_PER_ERA = 146097;

// The day number of a Gregorian date, day 0 being 1970-01-01, for any year
// (the proleptic calendar before 1582). The year is counted from March, so
// that the leap day ends it; the C run-time's own conversions cover only
// 1970 to 3000 on Windows.
long DaysFromCivil(long year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;                                      // 0..399
  const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0..365
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;  // 0..146096
  return era * DAYS_PER_ERA + dayOfEra - 719468;  // 719468: days from 0000-03-01 to 1970-01-01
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
  *moment = static_cast<time_t>(DaysFromCivil(year, month, day)) * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second;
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

std::tm UtcCalendarFields(time_t moment) {
  long days = static_cast<long>(moment / SECONDS_PER_DAY);
  long secondOfDay = static_cast<long>(moment % SECONDS_PER_DAY);
  if (secondOfDay < 0) {
    secondOfDay += SECONDS_PER_DAY;
    days -= 1;
  }
  // The inverse of DaysFromCivil: the era, the day and year in it, counted
  // from March.
  const long shifted = days + 719468;
  const long era = (shifted >= 0 ? shifted : shifted - (DAYS_PER_ERA - 1)) / DAYS_PER_ERA;
  const long dayOfEra = shifted - era * DAYS_PER_ERA;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (DAYS_PER_ERA - 1)) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  std::tm fields{};
  fields.tm_year = static_cast<int>(yearOfEra + era * 400 + (month <= 2) - 1900);
  fields.tm_mon = month - 1;
  fields.tm_mday = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  fields.tm_hour = static_cast<int>(secondOfDay / 3600);
  fields.tm_min = static_cast<int>(secondOfDay / 60 % 60);
  fields.tm_sec = static_cast<int>(secondOfDay % 60);
  fields.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  fields.tm_yday = static_cast<int>(DaysFromCivil(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday) -
                                    DaysFromCivil(fields.tm_year + 1900, 1, 1));
  return fields;
}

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
