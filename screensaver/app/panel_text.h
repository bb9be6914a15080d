// The texts of the information panel, as Windows-1251 bytes: the labels in the
// current language and the values of the sky report formatted as the panel
// shows them. The panel and velmora-sky both lay out these texts.
#pragma once

#include <cstddef>

#include "screensaver/astro/sky_report.h"
#include "screensaver/render/panel_texts.h"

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

// Fills every panel text from the report, the location and the text table in
// its current language.
void FillPanelTexts(const SkyReport& report, const ObserverLocation& location, bool locationDefaulted,
                    PanelTexts& texts);
