// Today's date and time as the user's locale writes them, for the overlay.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The moment's local date in the locale's full form, with weekday, day, month
// name and year in the locale's order ("Tuesday, December 15, 2026"). Local
// time follows TZ as the C library reads it, and the locale is that of the C
// runtime's LC_TIME category ("C" and "POSIX" write American English).
// Replaces *utf8; false, with *utf8 untouched, when no form could be made.
// On Windows the system writes it for the system's time zone, in the C
// run-time's locale: the same text as ICU for English (United States) and
// Russian, the system's own long date for other locales.
bool FormatLongDate(time_t moment, std::string* utf8);

// The moment's local time of day in the locale's usual form with seconds
// ("10:00:00 AM", "13:00:00"), under the same rules as FormatLongDate.
bool FormatLongTime(time_t moment, std::string* utf8);

#ifndef _WIN32
// The ICU locale name for a glibc locale name
// (language[_COUNTRY][.codeset][@modifier]): "ru_RU.UTF-8" gives "ru_RU",
// "sr_RS@latin" "sr_Latn_RS", and "C", "C.UTF-8" and "POSIX" "en_US_POSIX".
std::string IcuLocaleForPosixLocale(std::string_view posixName);
#endif
