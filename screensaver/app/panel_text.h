// The texts of the information panel, as Windows-1251 bytes: the labels in the
// current language and the values of the sky report formatted as the panel
// shows them. The panel and velmora-sky both lay out these texts.
#pragma once

#include <cstddef>

#include "screensaver/astro/sky_report.h"

// Hours in [0, 24) as "%02d:%02d": whole hours truncated, minutes rounded to
// the nearest, halves up (6:59:40 shows as 07:00).
char* FormatPanelClock(double hours, char* buffer, size_t capacity);

// Degrees as "%02d\xB0 %02d' %02d\"" (degree sign of Windows-1251, seconds
// mark a double quote), rounded to the whole second, halves up. A negative
// angle starts with a minus sign: "-00\xB0 30' 00\"" for -0.5, "-5\xB0 ..."
// for -5.
char* FormatDegrees(double degrees, char* buffer, size_t capacity);

// A rise or set hour as a clock time, or "--" when there is no such event.
char* FormatEventHour(double hours, char* buffer, size_t capacity);

inline constexpr size_t PANEL_TEXT_SIZE = 128;

struct PanelBodyTexts {
  char title[PANEL_TEXT_SIZE];   // "Sun:"
  char zodiac[PANEL_TEXT_SIZE];  // "In zodiac sign Sagittarius"; empty for a sign outside 0..11
  char rise[PANEL_TEXT_SIZE];
  char set[PANEL_TEXT_SIZE];
  char height[PANEL_TEXT_SIZE];
  char azimuth[PANEL_TEXT_SIZE];
};

struct PanelTexts {
  char riseLabel[PANEL_TEXT_SIZE];
  char setLabel[PANEL_TEXT_SIZE];
  char heightLabel[PANEL_TEXT_SIZE];
  char azimuthLabel[PANEL_TEXT_SIZE];
  char dayLengthLabel[PANEL_TEXT_SIZE];
  char lunarDayLabel[PANEL_TEXT_SIZE];
  PanelBodyTexts sun, moon;
  char dayLength[PANEL_TEXT_SIZE];
  char lunarDay[PANEL_TEXT_SIZE];  // the lunar-day text, or "--" when undetermined
  char coordinatesTitle[PANEL_TEXT_SIZE];
  char setUpLocation[PANEL_TEXT_SIZE];  // empty unless the location was defaulted
  char latitude[PANEL_TEXT_SIZE];       // magnitude with " N" or " S"
  char longitude[PANEL_TEXT_SIZE];      // magnitude with " E" or " W"
};

// Fills every panel text from the report, the location and the text table in
// its current language.
void FillPanelTexts(const SkyReport& report, const ObserverLocation& location, bool locationDefaulted,
                    PanelTexts& texts);
