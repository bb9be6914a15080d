/*
 * Recomputes the shared skyReport for the current moment. It reads observerLocation, which has to
 * be set beforehand, and keeps one cache between calls to hand to ComputeSkyReportAt.
 */
#include "screensaver/app/sky_refresh.h"

#include "platform/system/system.h"

SkyReport skyReport;
ObserverLocation observerLocation;

namespace {
SkyReportCache skyReportCache;
}

// std::tm counts years from 1900 and months from 0.
CalendarRecord UtcCalendarRecord(time_t moment) {
  const std::tm fields = UtcCalendarFields(moment);
  CalendarRecord r;
  r.year = fields.tm_year + 1900;
  r.month = fields.tm_mon + 1;
  r.day = fields.tm_mday;
  r.hour = fields.tm_hour;
  r.minute = fields.tm_min;
  r.second = fields.tm_sec;
  return r;
}

// The bias counts minutes the opposite way to the result: 300 with a daylight bias of -60 in
// effect gives 240, hence -4 hours.
double TimeZoneHoursAt(time_t moment) {
  const TimeZoneInformation zone = GetTimeZoneInformationAt(moment);
  const long offsetMinutes = zone.bias + (zone.daylightInEffect ? zone.daylightBias : zone.standardBias);
  // In floating point: a zone of UT+5:30 is 5.5 hours, not 5.
  return -offsetMinutes / 60.0;
}

int ComputeSkyReport() {
  // Read once, so that the calendar fields and the zone belong to the same moment.
  const time_t now = CurrentTime();
  ComputeSkyReportAt(skyReport, UtcCalendarRecord(now), TimeZoneHoursAt(now), observerLocation, &skyReportCache);
  return 1;
}
