#include "platform/system/system.h"

#include <initializer_list>

namespace {

// A zone's rules can be read from localtime_r alone by sampling the year
// around the moment: weekly steps find both seasons of any real DST rule.
constexpr time_t SAMPLE_STEP_SECONDS = 7 * 24 * 60 * 60;
constexpr int SAMPLES_EACH_WAY = 53;

tm LocalTimeAt(time_t moment) {
  tm local = {};
  localtime_r(&moment, &local);
  return local;
}

// The UTC offset, in seconds east, of the sampled moment nearest to `moment`
// whose daylight-saving flag is `daylight`. False when the year around it has
// none.
bool FindNearestOffset(time_t moment, bool daylight, long* offsetSeconds) {
  for (int step = 1; step <= SAMPLES_EACH_WAY; ++step) {
    for (const int direction : {-1, 1}) {
      const tm local = LocalTimeAt(moment + direction * step * SAMPLE_STEP_SECONDS);
      if ((local.tm_isdst > 0) == daylight) {
        *offsetSeconds = local.tm_gmtoff;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

TimeZoneInformation GetTimeZoneInformationAt(time_t moment) {
  // localtime_r reads TZ only once per process unless asked again.
  tzset();
  const tm local = LocalTimeAt(moment);
  const bool daylight = local.tm_isdst > 0;
  long standardOffset = local.tm_gmtoff;
  long daylightOffset = local.tm_gmtoff;
  // A moment in DST with no standard time near it (or the other way round)
  // counts as a zone without DST, which keeps the offset at the moment right.
  if (daylight) {
    FindNearestOffset(moment, false, &standardOffset);
  } else {
    FindNearestOffset(moment, true, &daylightOffset);
  }
  TimeZoneInformation info;
  info.bias = -standardOffset / 60;
  info.standardBias = 0;
  info.daylightBias = -(daylightOffset - standardOffset) / 60;
  info.daylightInEffect = daylight;
  return info;
}
