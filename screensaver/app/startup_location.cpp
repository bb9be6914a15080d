#include "screensaver/app/startup_location.h"

#include <cmath>

#include "common/settings_store.h"
#include "platform/system/system.h"

namespace {

constexpr double DEGREES_PER_HOUR = 15.0;
constexpr double MAX_ZONE_HOURS = 12.0;

constexpr double LARGEST_LATITUDE = 90.0;
constexpr double LARGEST_LONGITUDE = 180.0;

// A stored coordinate that is not a finite number (NaN or infinity, from a
// damaged or hand-edited file) would poison every later computation, and one
// beyond the coordinate's range (a refused entry of an older dialog) names no
// place on Earth: both count as unreadable. A shorter value would fill only
// part of the double: it is unreadable too.
bool ReadCoordinate(const char* name, double largest, double* value) {
  double stored = 0;
  if (ReadSettingBytes(SETTINGS_SUBKEY, name, &stored, sizeof stored - 1)) return false;
  if (!ReadSettingBytes(SETTINGS_SUBKEY, name, &stored, sizeof stored)) return false;
  if (!std::isfinite(stored) || std::fabs(stored) > largest) return false;
  *value = stored;
  return true;
}

}  // namespace

double LongitudeFromZoneBias(long biasMinutes) {
  double h = -biasMinutes / 60.0;
  const double whole = std::floor(h);
  h = (h - whole >= 0.5) ? whole + 1.0 : whole;
  if (h > MAX_ZONE_HOURS) h = MAX_ZONE_HOURS;
  if (h < -MAX_ZONE_HOURS) h = -MAX_ZONE_HOURS;
  return DEGREES_PER_HOUR * h;
}

bool LoadStartupLocation(ObserverLocation* location, bool englishTexts, time_t moment) {
  bool defaulted = false;
  if (!ReadCoordinate(LATITUDE_SETTING, LARGEST_LATITUDE, &location->latitude)) {
    location->latitude = englishTexts ? DEFAULT_LATITUDE_ENGLISH : DEFAULT_LATITUDE_RUSSIAN;
    defaulted = true;
  }
  if (!ReadCoordinate(LONGITUDE_SETTING, LARGEST_LONGITUDE, &location->longitude)) {
    location->longitude = LongitudeFromZoneBias(GetTimeZoneInformationAt(moment).bias);
    defaulted = true;
  }
  return defaulted;
}
