// The sky report of the running program: the astronomy engine fed with the
// process clock, the system time zone and the observer's location.
#pragma once

#include <ctime>

#include "screensaver/astro/sky_report.h"

// The report the panel and the lighting read; all zero before the first
// ComputeSkyReport.
extern SkyReport skyReport;

// Where the observer stands; settled at start-up.
extern ObserverLocation observerLocation;

// Recomputes skyReport for the current moment of the process clock, the time
// zone in effect at that moment and observerLocation. Refreshes within the
// same day reuse that day's rise, set and lunar-day searches. Returns 1.
int ComputeSkyReport();

// The whole-second UT calendar fields of a moment.
CalendarRecord UtcCalendarRecord(time_t moment);

// Local time minus UT at the moment, hours, daylight saving included.
double TimeZoneHoursAt(time_t moment);
