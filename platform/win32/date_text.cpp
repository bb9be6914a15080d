// The overlay's date and time as the C run-time writes them in the locale
// that SetCrtLocale chose ("%#x" the long date, "%X" the time), in the
// system's time zone. The local time is the system's own conversion, not the
// run-time's localtime: that one reads a TZ variable in its own old syntax,
// which a POSIX TZ that Wine passes on (Europe/Moscow) turns into UTC.
#include "platform/system/date_text.h"

#include <cwchar>

#include "platform/win32/local_time.h"
#include "platform/win32/wide_text.h"

namespace {

int DayOfYear(const SYSTEMTIME& local) {
  SYSTEMTIME newYear{};
  newYear.wYear = local.wYear;
  newYear.wMonth = 1;
  newYear.wDay = 1;
  SYSTEMTIME midnight = local;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  return static_cast<int>((SecondsOfSystemTime(midnight) - SecondsOfSystemTime(newYear)) / (24 * 60 * 60));
}

bool FormatLocalMoment(time_t moment, const wchar_t* format, std::string* utf8) {
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!LocalTimeAt(moment, &zone, &utc, &local)) return false;
  tm fields{};
  fields.tm_year = local.wYear - 1900;
  fields.tm_mon = local.wMonth - 1;
  fields.tm_mday = local.wDay;
  fields.tm_wday = local.wDayOfWeek;
  fields.tm_yday = DayOfYear(local);
  fields.tm_hour = local.wHour;
  fields.tm_min = local.wMinute;
  fields.tm_sec = local.wSecond;
  fields.tm_isdst = SecondsOfSystemTime(utc) - SecondsOfSystemTime(local) != zone.Bias * 60LL;
  wchar_t text[256];
  const size_t length = wcsftime(text, sizeof text / sizeof text[0], format, &fields);
  if (length == 0) return false;
  std::string converted = Utf8FromSystemText(std::wstring_view(text, length));
  if (converted.empty()) return false;
  *utf8 = std::move(converted);
  return true;
}

}  // namespace

bool FormatLongDate(time_t moment, std::string* utf8) { return FormatLocalMoment(moment, L"%#x", utf8); }

bool FormatLongTime(time_t moment, std::string* utf8) { return FormatLocalMoment(moment, L"%X", utf8); }
