// velmora-sky as a user and a script meet it: a real process, its output and
// its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "run_program.h"
#include "screensaver/app/sky_refresh.h"

namespace {

ProcessResult RunSky(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  return RunProgram("velmora-sky", args, extraEnv);
}

// The number after "key": in the JSON text, searching from `from`.
double JsonNumber(const std::string& json, const std::string& key, size_t from = 0) {
  const size_t at = json.find("\"" + key + "\":", from);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return 0;
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

class VelmoraSkyTest : public ConfigHomeTest {};

TEST_F(VelmoraSkyTest, MalformedOptionsAreRefusedWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--at"},
      {"--at", "2026-13-01T00:00:00Z"},
      {"--at", "yesterday"},
      {"--lat", "91", "--lon", "0"},
      {"--lat", "north", "--lon", "0"},
      {"--lat", "10"},
      {"--lat", "10", "--lon", "nan"},
      {"--lat", "1,5", "--lon", "0"},
      {"--language", "de"},
      // Control bytes in what is quoted back; the first is the fuzzer's find.
      {"\x01"},
      {"--lat", "1\n2", "--lon", "0"},
      {"--at", "\x1b[2J\x7f"},
  };
  for (const auto& args : cases) {
    const ProcessResult run = RunSky(args);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(run.status, 2) << joined;
    EXPECT_EQ(run.out, "") << joined;
    EXPECT_EQ(run.err.rfind("velmora-sky: ", 0), 0u) << joined << run.err;
    const std::string problem = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(run.err, problem + "\nTry 'velmora-sky --help'.\n") << joined;
    const auto control = [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; };
    EXPECT_EQ(std::count_if(problem.begin(), problem.end(), control), 0)
        << "printable, whatever the arguments hold: " << problem;
  }
}

TEST_F(VelmoraSkyTest, JsonMatchesTheEngineWhateverTheLocale) {
  const ProcessResult run = RunSky({"--at", "2026-12-15T10:00:00Z", "--lat", "55.75", "--lon", "37.62", "--json"},
                         {"TZ=Europe/Moscow", "LC_ALL=ru_RU.UTF-8", "LANG=ru_RU.UTF-8"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& json = run.out;
  EXPECT_EQ(json.rfind("{\"utc\":\"2026-12-15T10:00:00Z\",\"latitude\":55.75,\"longitude\":37.62,\"timeZoneHours\":3,", 0), 0u)
      << json;

  setenv("TZ", "Europe/Moscow", 1);
  tzset();
  SkyReport expected;
  CalendarRecord now;
  now.year = 2026, now.month = 12, now.day = 15, now.hour = 10;
  ComputeSkyReportAt(expected, now, 3, ObserverLocation{55.75, 37.62});
  unsetenv("TZ");
  tzset();

  const size_t moon = json.find("\"moon\":");
  ASSERT_NE(moon, std::string::npos);
  // Shortest round-trip numbers: the values read back exactly.
  EXPECT_EQ(JsonNumber(json, "riseHour"), expected.sunRiseHour);
  EXPECT_EQ(JsonNumber(json, "setHour"), expected.sunSetHour);
  EXPECT_EQ(JsonNumber(json, "azimuth"), expected.sunAzimuth);
  EXPECT_EQ(JsonNumber(json, "altitude"), expected.sunAltitude);
  EXPECT_EQ(JsonNumber(json, "riseHour", moon), expected.moonRiseHour);
  EXPECT_EQ(JsonNumber(json, "altitude", moon), expected.moonAltitude);
  EXPECT_EQ(JsonNumber(json, "subsolarLongitude"), expected.subsolarLongitude);
  EXPECT_EQ(JsonNumber(json, "lunarDayNumber"), expected.lunarDayNumber);
  EXPECT_NE(json.find("\"lunarDayText\":\"" + std::string(expected.lunarDayText) + "\""), std::string::npos);
  EXPECT_NEAR(JsonNumber(json, "declination"), -23.28, 0.01);
  EXPECT_NEAR(JsonNumber(json, "distanceAu"), 0.9843, 0.0001);
  EXPECT_EQ(json.find(','), json.find(",\"latitude\""));  // no decimal commas before the first field
}

TEST_F(VelmoraSkyTest, NoEventIsNullInJson) {
  const ProcessResult run = RunSky({"--at", "2026-06-21T12:00:00Z", "--lat", "80", "--lon", "15", "--json"}, {"TZ=UTC"});
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t sun = run.out.find("\"sun\":");
  const size_t moon = run.out.find("\"moon\":");
  const std::string sunPart = run.out.substr(sun, moon - sun);
  EXPECT_NE(sunPart.find("\"riseHour\":null,\"setHour\":null"), std::string::npos) << sunPart;
  EXPECT_NE(run.out.find("\"dayLengthMinutes\":1440"), std::string::npos);
}

TEST_F(VelmoraSkyTest, PanelUsesTheStoredLanguageAndPlace) {
  ASSERT_TRUE(EnsureSettingsKey());
  const unsigned russian = 1;
  const double latitude = 59.9375, longitude = 30.3125;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Language", &russian, sizeof russian));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Latitude", &latitude, sizeof latitude));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Longitude", &longitude, sizeof longitude));
  const std::string before = ReadWholeFile(SettingsFilePath()).value_or("");

  const ProcessResult run = RunSky({"--at", "2026-12-15T10:00:00Z"}, {"TZ=Europe/Moscow", "LC_ALL=C"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Солнце:", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Лунный день"), std::string::npos);
  EXPECT_NE(run.out.find("59° 56' 15\" N\n30° 18' 45\" E\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Задайте"), std::string::npos);
  EXPECT_NE(run.out.find("\nTuesday, December 15, 2026\n1:00:00\u202FPM\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()).value_or(""), before);  // a report writes nothing

  // The labels follow the chosen language, the date the user's locale.
  const ProcessResult english =
      RunSky({"--at", "2026-12-15T10:00:00Z", "--language", "en"}, {"TZ=Europe/Moscow", "LC_ALL=ru_RU.UTF-8"});
  EXPECT_EQ(english.out.rfind("Sun:", 0), 0u) << english.out;
  // ICU joins the year and its abbreviation with a narrow no-break space.
  EXPECT_NE(english.out.find("\nвторник, 15 декабря 2026\u202Fг.\n13:00:00\n"), std::string::npos) << english.out;
}

TEST_F(VelmoraSkyTest, WithoutSettingsAsksForALocation) {
  const ProcessResult run = RunSky({"--at", "2026-12-15T10:00:00Z"}, {"TZ=Asia/Kolkata"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Your coordinates: Set up your own location!\n40° 00' 00\" N\n90° 00' 00\" E\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
