// The observer's location as the screen saver settles it at start-up.
#pragma once

#include <ctime>

#include "screensaver/astro/time_scales.h"

inline constexpr char LATITUDE_SETTING[] = "Latitude";
inline constexpr char LONGITUDE_SETTING[] = "Longitude";

// Latitude used when none is stored: by the language of the texts.
inline constexpr double DEFAULT_LATITUDE_ENGLISH = 40.0;
inline constexpr double DEFAULT_LATITUDE_RUSSIAN = 55.0;

// The longitude of a zone's standard offset: bias in minutes (UTC = local +
// bias) turned into whole hours, halves upward, within -12..12, times 15.
double LongitudeFromZoneBias(long biasMinutes);

// Reads "Latitude" and "Longitude" (8-byte doubles). A value that is missing,
// not 8 bytes long or not a finite number is replaced: the latitude
// by the language's default, the longitude by the time zone's at `moment`.
// Returns true when either was replaced, so the user is asked to set a
// location.
bool LoadStartupLocation(ObserverLocation* location, bool englishTexts, time_t moment);
