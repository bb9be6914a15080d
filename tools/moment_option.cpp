#include "tools/moment_option.h"

#include "platform/system/system.h"
#include "screensaver/astro/sky_report.h"
#include "tools/option_errors.h"

bool ParseMomentOption(const char* program, const char* text, time_t* moment, std::string* error) {
  time_t parsed = 0;
  if (!ParseZonedTimestamp(text, &parsed)) {
    // What the UTC reader takes and the zoned one does not lacks only its zone;
    // taking it as UTC would be a guess that is hours off for most users.
    if (ParseUtcTimestamp(text, &parsed)) {
      return OptionError(program, "--at wants the zone after the time, Z for UTC or an offset like +03:00", text,
                         error);
    }
    return OptionError(program, "--at wants a moment like 2026-12-15T10:00:00Z or 2026-12-15T13:00:00+03:00, not",
                       text, error);
  }
  const int year = UtcCalendarFields(parsed).tm_year + 1900;
  if (year < FIRST_REPORTED_YEAR || year > LAST_REPORTED_YEAR) {
    const std::string what = "--at wants a moment in the years " + std::to_string(FIRST_REPORTED_YEAR) + " to " +
                             std::to_string(LAST_REPORTED_YEAR) + " (UTC), not";
    return OptionError(program, what.c_str(), text, error);
  }
  *moment = parsed;
  return true;
}
