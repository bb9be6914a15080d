// velmora-sky: the sky report of a moment and a place, as the screen saver's
// panel shows it, or as one JSON object for scripts.
//
//   velmora-sky [--at 2026-12-15T10:00:00Z] [--lat DEG --lon DEG]
//               [--language en|ru] [--json] | --help | --version
//
// The time zone is the system's (TZ). Without --lat/--lon the stored location
// is used, else the screen saver's start-up defaults. Nothing is written to
// the settings.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "common/crt_locale.h"
#include "platform/system/date_text.h"
#include "platform/system/system.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/astro/moon.h"
#include "screensaver/astro/rise_set.h"
#include "screensaver/astro/sun.h"
#include "tools/sky_options.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int EXIT_USAGE = 2;

std::string Utf8(const char* text1251) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, text1251, &utf8);
  return utf8;
}

// Pads a Windows-1251 text (one byte per character) to a width in characters.
std::string Padded(const char* text1251, size_t width, bool alignRight) {
  const size_t length = std::strlen(text1251);
  const std::string padding(length < width ? width - length : 0, ' ');
  return alignRight ? padding + Utf8(text1251) : Utf8(text1251) + padding;
}

// The panel's lines, written at once: in a Windows console as its own
// letters, whatever its code page.
void PrintPanel(const PanelTexts& t, time_t moment) {
  std::string out;
  size_t labelWidth = 0;
  for (const char* label : {t.riseLabel, t.setLabel, t.dayLengthLabel, t.lunarDayLabel}) {
    labelWidth = std::max(labelWidth, std::strlen(label));
  }
  const size_t secondLabelWidth = std::max(std::strlen(t.heightLabel), std::strlen(t.azimuthLabel));
  auto row = [&](const char* label, const char* value, const char* label2, const char* value2) {
    std::string line = Padded(label, labelWidth, true) + "  " + Padded(value, 5, false);
    if (label2) line += "   " + Padded(label2, secondLabelWidth, true) + "  " + Utf8(value2);
    out += line + "\n";
  };
  for (const PanelBodyTexts* body : {&t.sun, &t.moon}) {
    out += Padded(body->title, labelWidth, false) + "  " + Utf8(body->zodiac) + "\n";
    row(t.riseLabel, body->rise, t.heightLabel, body->height);
    row(t.setLabel, body->set, t.azimuthLabel, body->azimuth);
    if (body == &t.sun) {
      row(t.dayLengthLabel, t.dayLength, nullptr, nullptr);
      out += "\n";  // the panel's empty row between the two blocks
    } else {
      row(t.lunarDayLabel, t.lunarDay, nullptr, nullptr);
    }
  }
  out += "\n" + Utf8(t.coordinatesTitle);
  if (t.setUpLocation[0]) out += " " + Utf8(t.setUpLocation);
  out += "\n" + Utf8(t.latitude) + "\n" + Utf8(t.longitude) + "\n";
  std::string date, time;
  if (FormatLongDate(moment, &date) && FormatLongTime(moment, &time)) out += "\n" + date + "\n" + time + "\n";
  WriteUtf8Text(stdout, out);
}

// JSON numbers in the shortest form that reads back to the same double,
// independent of the process locale.
std::string Number(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string EventNumber(double hours) {
  return (hours > NO_EVENT_BOUND || hours < -NO_EVENT_BOUND) ? "null" : Number(hours);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PrintJson(time_t moment, const SkyReport& r) {
  const CalendarRecord utc = UtcCalendarRecord(moment);
  const double days = DaysSinceJ2000(utc);
  double sunRa, sunDec, moonRa, moonDec;
  ApparentEquatorialPosition(days, BODY_SUN, sunRa, sunDec);
  ApparentEquatorialPosition(days, BODY_MOON, moonRa, moonDec);
  // Written field by field: the Windows run-time's strftime refuses years
  // before 1900.
  char stamp[64];
  const std::tm fields = UtcCalendarFields(moment);
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);

  std::string json = "{\"utc\":" + JsonString(stamp);
  json += ",\"latitude\":" + Number(observerLocation.latitude);
  json += ",\"longitude\":" + Number(observerLocation.longitude);
  json += ",\"timeZoneHours\":" + Number(r.timeZoneHours);
  json += ",\"sun\":{\"rightAscension\":" + Number(sunRa) + ",\"declination\":" + Number(sunDec) +
          ",\"eclipticLongitude\":" + Number(SunLongitude(days)) + ",\"distanceAu\":" + Number(SunDistance(days)) +
          ",\"azimuth\":" + Number(r.sunAzimuth) + ",\"altitude\":" + Number(r.sunAltitude) +
          ",\"riseHour\":" + EventNumber(r.sunRiseHour) + ",\"setHour\":" + EventNumber(r.sunSetHour) +
          ",\"zodiacSign\":" + std::to_string(r.sunZodiacSign) + "}";
  json += ",\"moon\":{\"rightAscension\":" + Number(moonRa) + ",\"declination\":" + Number(moonDec) +
          ",\"eclipticLongitude\":" + Number(MoonLongitude(days)) +
          ",\"eclipticLatitude\":" + Number(MoonLatitude(days)) + ",\"parallax\":" + Number(MoonParallax(days)) +
          ",\"azimuth\":" + Number(r.moonAzimuth) + ",\"altitude\":" + Number(r.moonAltitude) +
          ",\"riseHour\":" + EventNumber(r.moonRiseHour) + ",\"setHour\":" + EventNumber(r.moonSetHour) +
          ",\"zodiacSign\":" + std::to_string(r.moonZodiacSign) + "}";
  json += ",\"subsolarLongitude\":" + Number(r.subsolarLongitude);
  json += ",\"sunDeclination\":" + Number(r.sunDeclination);
  json += ",\"dayLengthMinutes\":" + std::to_string(DayLengthMinutes(r));
  json += ",\"lunarDayNumber\":" + Number(r.lunarDayNumber);
  json += ",\"lunarDayText\":" + JsonString(r.lunarDayText) + "}";
#ifdef _WIN32
  // Machine-readable output is the same bytes on every system: no CR is put
  // before the line end.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::printf("%s\n", json.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  SkyOptions options;
  std::string error;
  switch (ParseSkyOptions(argc, argv, &options, &error)) {
    case SkyOptionsOutcome::Help:
      std::fputs(SKY_USAGE, stdout);
      return 0;
    case SkyOptionsOutcome::Version:
      std::printf("velmora-sky %s\n", VELMORA_VERSION);
      return 0;
    case SkyOptionsOutcome::Malformed:
      std::fprintf(stderr, "%s\nTry 'velmora-sky --help'.\n", error.c_str());
      return EXIT_USAGE;
    case SkyOptionsOutcome::Run:
      break;
  }
  if (options.haveMoment) FixClock(options.moment);
  const time_t moment = CurrentTime();

  // The date and time in the user's locale, chosen as the screen saver does.
  SetCrtLocale("English");
  SetCrtLocale(CrtLocaleNameForLocaleId(GetThreadLocaleId()));
  LoadUiTexts();
  unsigned language = STORED_LANGUAGE_ENGLISH;
  if (options.haveLanguage) language = options.language;
  else ReadStoredUiLanguage(&language);
  SelectUiLanguage(language);
  const bool english = uiTextTable.languageOffset == UI_TEXT_ENGLISH;

  bool locationDefaulted = false;
  if (options.haveLatitude) observerLocation = ObserverLocation{options.latitude, options.longitude};
  else locationDefaulted = LoadStartupLocation(&observerLocation, english, moment);

  ComputeSkyReport();
  if (options.json) {
    PrintJson(moment, skyReport);
  } else {
    PanelTexts texts;
    FillPanelTexts(skyReport, observerLocation, locationDefaulted, texts);
    PrintPanel(texts, moment);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
