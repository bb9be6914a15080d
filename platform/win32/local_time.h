// A moment as the system's time zone has it, for the zone's information and
// for the date texts alike.
#pragma once

#include <windows.h>

#include <ctime>

// The zone's rules for the moment's year (zones whose rules changed keep one
// set per year), the moment in UTC and in local time. False when the system
// gives no zone.
bool LocalTimeAt(time_t moment, TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc, SYSTEMTIME* local);

// Seconds since 1601-01-01 of a time as its fields say, whatever its zone.
long long SecondsOfSystemTime(const SYSTEMTIME& time);
