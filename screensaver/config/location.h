// The observer's location in the configuration dialog: shown in and read from
// the six coordinate fields and the two hemisphere buttons, taken from the
// city list, and defaulted from the system's time zone.
#pragma once

#include "platform/dialogs/dialog.h"
#include "screensaver/astro/time_scales.h"

// The controls of the configuration dialog that hold the location.
inline constexpr int CITY_LIST_CONTROL = 1002;
inline constexpr int LATITUDE_DEGREES_FIELD = 1003;
inline constexpr int LATITUDE_MINUTES_FIELD = 1004;
inline constexpr int LATITUDE_SECONDS_FIELD = 1005;
inline constexpr int LONGITUDE_DEGREES_FIELD = 1006;
inline constexpr int LONGITUDE_MINUTES_FIELD = 1007;
inline constexpr int LONGITUDE_SECONDS_FIELD = 1008;
inline constexpr int LATITUDE_HEMISPHERE_BUTTON = 1009;
inline constexpr int LONGITUDE_HEMISPHERE_BUTTON = 1010;

// 1 when the user typed the location or flipped a hemisphere, 0 when it is
// the selected city's; one byte.
inline constexpr char PLACE_OTHER_SETTING[] = "PlaceOther";

// The location the configuration process works on. Until a stored one is
// read it is 55°08' N, 60°08' E.
extern ObserverLocation configLocation;

struct AngleParts {
  int degrees;
  int minutes;
  int seconds;
};

// Whole degrees, minutes and rounded seconds of |angle|; the sign is left to
// the hemisphere.
AngleParts SplitDegrees(double angle);

// Shows configLocation in the fields and buttons, and saves it.
void ShowObserverLocation(Dialog* dialog);
// Takes configLocation from the fields and buttons, and saves it.
void ReadObserverLocation(Dialog* dialog);
// Saves configLocation as "Latitude" and "Longitude".
void SaveObserverLocation();

// The hemisphere buttons' captions for that location: "Northern" only above
// 0, "Eastern" only above 0.
void ShowHemisphereCaptions(Dialog* dialog, double latitude, double longitude);

// Flip the hemisphere of configLocation and the button's caption; the fields
// and the settings are left alone.
void ToggleLatitudeHemisphere(Dialog* dialog);
void ToggleLongitudeHemisphere(Dialog* dialog);

// Whether the minutes and seconds fields of both coordinates hold plain
// numbers of at least 0 and less than 60 (a decimal point or comma allowed).
// The first that does not is named in a warning ("Latitude, minutes: ...")
// and gets the focus; nothing is read or saved.
bool CheckMinutesAndSeconds(Dialog* dialog);

// Whether configLocation is within ±90° latitude and ±180° longitude. When it
// is not, a warning names the longitude first, else the latitude.
bool CheckObserverLocationRange(Dialog* dialog);

// Makes the city at that position of the sorted city list the current one:
// stores the position and the name for the current language, moves
// configLocation there and shows it. A position that maps to no city changes
// nothing.
void SelectCityByListIndex(Dialog* dialog, int position);

// Reloads the current language's cities into the list and, unless the user
// typed the location, selects the language's current city (by default the
// time zone's, else the first). A stored position whose place no longer bears
// the stored name is looked for by that name. With `keepLocation` (the dialog
// opens on a stored location) a chosen city is selected only at
// configLocation itself, so that opening never moves a location the user
// set; when none is there, nothing is selected.
void FillCityListBox(Dialog* dialog, bool keepLocation);

// The list position of the time zone's city for the current language, -1
// when the zone has none or the list lacks it.
int FindTimeZoneCity(Dialog* dialog);

