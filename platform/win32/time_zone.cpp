// The system's time zone and the thread's locale, for the scene's clock
// texts and for the defaults that follow where the user lives.
#include <windows.h>

#include "platform/system/system.h"
#include "platform/win32/local_time.h"

namespace {

constexpr long long HUNDRED_NANOSECONDS_PER_SECOND = 10000000LL;
// 1601-01-01, where FILETIME counts from, to 1970-01-01, in seconds.
constexpr long long FILETIME_EPOCH_TO_UNIX_SECONDS = 11644473600LL;

bool UtcSystemTime(time_t moment, SYSTEMTIME* utc) {
  const unsigned long long ticks =
      static_cast<unsigned long long>((moment + FILETIME_EPOCH_TO_UNIX_SECONDS) * HUNDRED_NANOSECONDS_PER_SECOND);
  FILETIME fileTime;
  fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
  fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return moment >= -FILETIME_EPOCH_TO_UNIX_SECONDS && FileTimeToSystemTime(&fileTime, utc);
}

}  // namespace

long long SecondsOfSystemTime(const SYSTEMTIME& time) {
  FILETIME fileTime{};
  SystemTimeToFileTime(&time, &fileTime);
  const unsigned long long ticks = static_cast<unsigned long long>(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime;
  return static_cast<long long>(ticks / HUNDRED_NANOSECONDS_PER_SECOND);
}

bool LocalTimeAt(time_t moment, TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc, SYSTEMTIME* local) {
  if (!UtcSystemTime(moment, utc)) return false;
  if (!GetTimeZoneInformationForYear(utc->wYear, nullptr, zone) &&
      GetTimeZoneInformation(zone) == TIME_ZONE_ID_INVALID) {
    return false;
  }
  return SystemTimeToTzSpecificLocalTime(zone, utc, local);
}

// Whether DST is in effect is read from the offset that the system applies
// at the moment, which folds in the year's transition dates.
TimeZoneInformation GetTimeZoneInformationAt(time_t moment) {
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!LocalTimeAt(moment, &zone, &utc, &local)) {
    // Before 1601 the system converts nothing: the zone's standard time, as
    // its earliest rules have it, rather than none at all.
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return TimeZoneInformation{0, 0, 0, false};
    return TimeZoneInformation{zone.Bias, zone.StandardBias, zone.DaylightBias, false};
  }
  TimeZoneInformation info;
  info.bias = zone.Bias;
  info.standardBias = zone.StandardBias;
  info.daylightBias = zone.DaylightBias;
  // A zone without a daylight rule has its month 0, and never DST.
  const long long offsetMinutes = (SecondsOfSystemTime(utc) - SecondsOfSystemTime(local)) / 60;
  info.daylightInEffect = zone.DaylightDate.wMonth != 0 && zone.DaylightBias != zone.StandardBias &&
                          offsetMinutes == zone.Bias + zone.DaylightBias;
  return info;
}

unsigned GetThreadLocaleId() { return LANGIDFROMLCID(GetThreadLocale()); }
