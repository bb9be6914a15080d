// The operating system as the rest of the program sees it: the clock, the time
// zone, the user's locale and home folder.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The process clock. Normally the system's; tests and tools may fix it at a
// given moment so that everything that asks for "now" sees that moment.
time_t CurrentTime();
void FixClock(time_t moment);
void ReleaseClock();

// Parses an ISO 8601 UTC moment "YYYY-MM-DDTHH:MM:SSZ" (the "Z" may be left
// out, and the seconds too). False, with *moment untouched, for anything else.
bool ParseUtcTimestamp(const char* text, time_t* moment);

// The UTC calendar fields of a moment (year, month, day, hour, minute,
// second, weekday, day of the year; tm_isdst 0), in the Gregorian calendar
// for every year a time_t holds, on every system: the C run-time of Windows
// breaks down only 1970 to 3000.
std::tm UtcCalendarFields(time_t moment);

// Parses an ISO 8601 moment that says its zone, for input typed by people who
// may think in local time: "YYYY-MM-DDTHH:MM:SS" (the seconds may be left out)
// and then "Z" or an offset from UTC, "+HH:MM", "+HHMM" or "+HH" (or "-"), so
// that "2026-12-15T13:00:00+03:00" is 2026-12-15T10:00:00Z. False, with
// *moment untouched, for anything else, a moment without a zone included.
bool ParseZonedTimestamp(const char* text, time_t* moment);

// The time zone of the process (TZ, else the system's), in the sign convention
// UTC = local time + bias. All values are minutes.
struct TimeZoneInformation {
  long bias;              // the zone's standard offset
  long standardBias;      // added to bias outside daylight saving time
  long daylightBias;      // added to bias during daylight saving time
  bool daylightInEffect;  // whether daylight saving time is in effect at the moment asked for
};

// The zone's information as it stands at `moment`. A TZ that names no zone
// gives UTC, as the C library does.
TimeZoneInformation GetTimeZoneInformationAt(time_t moment);

// The user's locale (LC_ALL, else LC_TIME, else LANG) as a Windows locale id:
// primary language in the low 10 bits, sublanguage in the next 6. A locale the
// table does not know gives 0x0409 (English, United States).
unsigned GetThreadLocaleId();

// The user's home folder: HOME, else the password database's entry for the
// user; empty when neither names one.
std::string HomeFolder();

// The user's data folder: $XDG_DATA_HOME when it is absolute, else
// ~/.local/share.
std::string UserDataFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is absolute, else
// ~/.config; empty when it is not absolute and no home folder is known.
std::string UserConfigFolder();

// The user's cache folder: $XDG_CACHE_HOME when it is absolute, else
// ~/.cache.
std::string UserCacheFolder();

// Where setup installs the textures and the city files unless told otherwise,
// and where the programs look for them when the settings do not say:
// UserDataFolder() + "/Velmora 3D", without a trailing '/'.
std::string DefaultInstallFolder();

// The system's data folders for our files, in the order they are searched:
// "velmora" in each absolute folder of $XDG_DATA_DIRS, by default
// /usr/local/share/velmora and /usr/share/velmora (where a package puts
// them). None on Windows, where a copy lives only where setup put it.
std::vector<std::string> SystemDataFolders();

// Where the user's own copy of the city list `fileName` lives. The lists
// that come with an installation are never written: the user's first change
// goes to this copy. UserDataFolder()/velmora/ and the name; on Windows the
// roaming application data's "Velmora 3D" folder, which a standard user may
// write whoever installed, and which follows the user to other machines.
std::string UserCityFilePath(const char* fileName);

// The absolute path of the running program's file; empty when the system
// does not tell.
std::string RunningProgramPath();

// Hands a web address or a mailto link to the desktop's opener (on Windows the
// shell's "open") and returns without waiting for it. False when no opener
// could be started; nothing is shown then.
bool OpenWithShell(const std::string& target);

// Writes UTF-8 text to `stream` (the standard output or error) as its reader
// can read it: a Windows console gets it as UTF-16, which shows every letter
// whatever the console's code page; files, pipes and every stream on Linux
// get the bytes as they are. False when not all of it could be written.
bool WriteUtf8Text(std::FILE* stream, std::string_view utf8);
