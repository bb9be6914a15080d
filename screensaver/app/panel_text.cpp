/*
 * Turns the sky report and the observer's location into the strings the panel shows.
 * FillPanelTexts fetches the labels, hands the sun and the moon to FillBodyTexts and the location
 * to FormatCoordinate; angles go through FormatDegrees, rise and set hours through
 * FormatEventHour. Results land in buffers passed with their sizes, and snprintf cuts what does
 * not fit. The language must be selected and the text table loaded first, since the labels come
 * from GetUiText.
 */
#include "screensaver/app/panel_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "screensaver/app/ui_text.h"
#include "screensaver/astro/rise_set.h"

namespace {

constexpr char DEGREE_SIGN_1251 = '\xB0';
constexpr char NO_VALUE[] = "--";
// Room for one label or sign name; a composed panel text holds two of them.
constexpr size_t PART_SIZE = PANEL_TEXT_SIZE / 2 - 1;

// Nearest whole number, halves up.
long RoundHalfUp(double x) { return static_cast<long>(std::floor(x + 0.5)); }

// A sign outside 0 to 11 leaves the zodiac text empty. The sign names sit at twelve consecutive
// keys, so sign 3 reads UI_TEXT_ZODIAC_FIRST + 3.
void FillBodyTexts(PanelBodyTexts& body, int titleKey, int zodiacSign, double riseHour, double setHour,
                   double altitude, double azimuth) {
  char name[PART_SIZE];
  std::snprintf(body.title, sizeof body.title, "%s:", GetUiText(name, sizeof name, titleKey));
  body.zodiac[0] = '\0';
  if (zodiacSign >= 0 && zodiacSign <= 11) {
    char label[PART_SIZE];
    GetUiText(label, sizeof label, UI_TEXT_IN_ZODIAC_SIGN);
    GetUiText(name, sizeof name, UI_TEXT_ZODIAC_FIRST + zodiacSign);
    std::snprintf(body.zodiac, sizeof body.zodiac, "%s %s", label, name);
  }
  FormatEventHour(riseHour, body.rise, sizeof body.rise);
  FormatEventHour(setHour, body.set, sizeof body.set);
  FormatDegrees(altitude, body.height, sizeof body.height);
  FormatDegrees(azimuth, body.azimuth, sizeof body.azimuth);
}

// The sign becomes a letter: -33.5 with 'N' and 'S' gives 33 degrees 30' 00" S. Exactly 0 takes
// the negative letter.
void FormatCoordinate(double degrees, char positive, char negative, char* buffer, size_t capacity) {
  char angle[PART_SIZE];
  FormatDegrees(std::fabs(degrees), angle, sizeof angle);
  std::snprintf(buffer, capacity, "%s %c", angle, degrees > 0 ? positive : negative);
}

}  // namespace

char* FormatPanelClock(double hours, char* buffer, size_t capacity) {
  int h = static_cast<int>(std::trunc(hours));
  long m = RoundHalfUp((hours - h) * 60.0);
  // Rounding can reach 60: 6.995 hours leaves 59.7 minutes, which must carry to 07:00 instead of
  // showing 06:60.
  if (m == 60) {
    ++h;
    m = 0;
  }
  std::snprintf(buffer, capacity, "%02d:%02ld", h, m);
  return buffer;
}

char* FormatEventHour(double hours, char* buffer, size_t capacity) {
  // A missing event arrives as an hour beyond the bound, on either side of zero.
  if (hours > NO_EVENT_BOUND || hours < -NO_EVENT_BOUND) {
    std::snprintf(buffer, capacity, "%s", NO_VALUE);
    return buffer;
  }
  return FormatPanelClock(hours, buffer, capacity);
}

char* FormatDegrees(double degrees, char* buffer, size_t capacity) {
  // Rounds once, in whole seconds, so that carries come out right: 29.99999 becomes 108000
  // seconds, shown as 30 degrees 00' 00" and not as 29 degrees 59' 60".
  const long seconds = RoundHalfUp(std::fabs(degrees) * 3600.0);
  // 359.9999 rounds up to 360 degrees, which wraps to 0.
  const long whole = (seconds / 3600) % 360;
  const long minutes = (seconds / 60) % 60;
  const long rest = seconds % 60;
  // %02d of a negative number leaves one digit after the sign; whole degrees
  // of 0 have no sign of their own and get it written out.
  if (degrees < 0 && whole == 0) {
    std::snprintf(buffer, capacity, "-00%c %02ld' %02ld\"", DEGREE_SIGN_1251, minutes, rest);
  } else {
    std::snprintf(buffer, capacity, "%02ld%c %02ld' %02ld\"", degrees < 0 ? -whole : whole, DEGREE_SIGN_1251, minutes,
                  rest);
  }
  return buffer;
}

void FillPanelTexts(const SkyReport& report, const ObserverLocation& location, bool locationDefaulted,
                    PanelTexts& texts) {
  GetUiText(texts.riseLabel, sizeof texts.riseLabel, UI_TEXT_RISE);
  GetUiText(texts.setLabel, sizeof texts.setLabel, UI_TEXT_SET);
  GetUiText(texts.heightLabel, sizeof texts.heightLabel, UI_TEXT_HEIGHT);
  GetUiText(texts.azimuthLabel, sizeof texts.azimuthLabel, UI_TEXT_AZIMUTH);
  GetUiText(texts.dayLengthLabel, sizeof texts.dayLengthLabel, UI_TEXT_DAY_LENGTH);
  GetUiText(texts.lunarDayLabel, sizeof texts.lunarDayLabel, UI_TEXT_LUNAR_DAY);
  FillBodyTexts(texts.sun, UI_TEXT_SUN, report.sunZodiacSign, report.sunRiseHour, report.sunSetHour,
                report.sunAltitude, report.sunAzimuth);
  FillBodyTexts(texts.moon, UI_TEXT_MOON, report.moonZodiacSign, report.moonRiseHour, report.moonSetHour,
                report.moonAltitude, report.moonAzimuth);
  // 605 minutes shows as 10:05.
  const int minutes = DayLengthMinutes(report);
  std::snprintf(texts.dayLength, sizeof texts.dayLength, "%02d:%02d", minutes / 60, minutes % 60);
  std::snprintf(texts.lunarDay, sizeof texts.lunarDay, "%s", report.lunarDayNumber > 0 ? report.lunarDayText : NO_VALUE);
  GetUiText(texts.coordinatesTitle, sizeof texts.coordinatesTitle, UI_TEXT_YOUR_COORDINATES);
  // Emptied first, so that the hint to set up a location is blank when the location is not a
  // default.
  texts.setUpLocation[0] = '\0';
  if (locationDefaulted) GetUiText(texts.setUpLocation, sizeof texts.setUpLocation, UI_TEXT_SET_UP_LOCATION);
  FormatCoordinate(location.latitude, 'N', 'S', texts.latitude, sizeof texts.latitude);
  FormatCoordinate(location.longitude, 'E', 'W', texts.longitude, sizeof texts.longitude);
}
