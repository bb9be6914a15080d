// velmora-sky as a user and a script meet it: a real process, its output and
// its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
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

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) joined += a + " ";
  return joined;
}

TEST_F(VelmoraSkyTest, MalformedOptionsAreRefusedWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string said;  // what the message's line holds
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option: '--bogus'"},
      {{"-x"}, "unknown option: '-x'"},
      {{"--l", "5"}, "ambiguous option: '--l'"},
      {{"--json=yes"}, "option takes no value: '--json=yes'"},
      {{"--at"}, "missing value after: '--at'"},
      {{"--lat", "10", "--lon"}, "missing value after: '--lon'"},
      {{"stray", "--json"}, "unexpected argument: 'stray'"},
      {{"--json", "--", "--lat"}, "unexpected argument: '--lat'"},
      {{"--at", "2026-13-01T00:00:00Z"}, "--at wants a moment like"},
      {{"--at", "yesterday"}, "--at wants a moment like"},
      {{"--at", "2026-12-15T13:00:00+3:00"}, "--at wants a moment like"},
      // A moment without its zone is not guessed to be UTC.
      {{"--at", "2026-12-15T10:00:00"}, "--at wants the zone after the time"},
      {{"--at=2026-12-15T10:00"}, "--at wants the zone after the time"},
      // The years whose every day the engine counts right; the bounds are in
      // UTC. 1583 and 9999 were taken once, and printed lunar days like 86.
      {{"--at", "1900-12-31T23:59:59Z"}, "--at wants a moment in the years 1901 to 2099 (UTC)"},
      {{"--at", "0001-01-01T00:00:00Z"}, "1901 to 2099"},
      {{"--at", "1583-01-01T00:00:00Z"}, "1901 to 2099"},
      {{"--at", "1901-01-01T00:30:00+01:00"}, "1901 to 2099"},
      {{"--at", "2099-12-31T23:59:59-00:01"}, "1901 to 2099"},
      {{"--at", "2100-01-01T00:00:00Z"}, "1901 to 2099"},
      {{"--at", "9999-12-31T23:59:59Z"}, "1901 to 2099"},
      {{"--lat=", "--lon=0"}, "--lat wants degrees from -90 to 90, not: ''"},
      {{"--lat", "91", "--lon", "0"}, "--lat wants degrees"},
      {{"--lat", "north", "--lon", "0"}, "--lat wants degrees"},
      {{"--lat", "10"}, "--lat and --lon go together"},
      {{"--lon=10"}, "--lat and --lon go together"},
      {{"--lat", "10", "--lon", "nan"}, "--lon wants degrees"},
      {{"--lat", "1,5", "--lon", "0"}, "--lat wants degrees"},
      {{"--language", "de"}, "--language wants en or ru"},
      // Control bytes in what is quoted back; the first is the fuzzer's find.
      {{"\x01"}, "unexpected argument: '\\x01'"},
      {{"--lat", "1\n2", "--lon", "0"}, "'1\\x0a2'"},
      {{"--at", "\x1b[2J\x7f"}, "'\\x1b[2J\\x7f'"},
      {{"--\x1b[2J"}, "unknown option: '--\\x1b[2J'"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = RunSky(c.args);
    const std::string joined = Joined(c.args);
    EXPECT_EQ(run.status, 2) << joined;
    EXPECT_EQ(run.out, "") << joined;
    EXPECT_EQ(run.err.rfind("velmora-sky: ", 0), 0u) << joined << run.err;
    const std::string problem = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(problem.find(c.said), std::string::npos) << joined << problem;
    EXPECT_EQ(run.err, problem + "\nTry 'velmora-sky --help'.\n") << joined;
    const auto control = [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; };
    EXPECT_EQ(std::count_if(problem.begin(), problem.end(), control), 0)
        << "printable, whatever the arguments hold: " << problem;
  }
}

// Every spelling of one request prints what the plainest one does: "=" or the
// next argument, any order, abbreviated names, the moment in UTC or with an
// offset from it.
TEST_F(VelmoraSkyTest, SpellingsOfOneRequestPrintTheSame) {
  const std::vector<std::string> plain = {"--at", "2026-12-15T10:00:00Z", "--lat", "51.5", "--lon", "-0.125", "--json"};
  const std::vector<std::vector<std::string>> spellings = {
      {"--at=2026-12-15T10:00:00Z", "--lat=51.5", "--lon=-0.125", "--json"},
      {"--json", "--lon", "-0.125", "--lat=51.5", "--at", "2026-12-15T10:00Z"},
      {"--a", "2026-12-15T10:00:00Z", "--lat", "51.5", "--lo=-0.125", "--js", "--"},
      {"--at", "2026-12-15T13:00:00+03:00", "--lat", "51.5", "--lon", "-0.125", "--json"},
      {"--at", "2026-12-15T13:00+0300", "--lat", "51.5", "--lon", "-0.125", "--json"},
      {"--at", "2026-12-15T13:00:00+03", "--lat", "51.5", "--lon", "-0.125", "--json"},
      {"--at", "2026-12-15T04:30:00-05:30", "--lat", "51.5", "--lon", "-0.125", "--json"},
      {"--at", "2026-12-16T00:00:00+14:00", "--lat", "51.5", "--lon", "-0.125", "--json"},
      {"--at", "2026-12-15T10:00:00-00:00", "--lat", "51.5", "--lon", "-0.125", "--json"},
  };
  const ProcessResult expected = RunSky(plain, {"TZ=UTC"});
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_EQ(expected.out.rfind("{\"utc\":\"2026-12-15T10:00:00Z\",\"latitude\":51.5,\"longitude\":-0.125,", 0), 0u)
      << expected.out;
  for (const auto& args : spellings) {
    const ProcessResult run = RunSky(args, {"TZ=UTC"});
    EXPECT_EQ(run.status, 0) << Joined(args) << run.err;
    EXPECT_EQ(run.out, expected.out) << Joined(args);
  }
}

// The first and the last moment taken, also in the zones farthest from UTC,
// whose local dates lie in the years beyond.
TEST_F(VelmoraSkyTest, AtTakesTheYears1901To2099) {
  struct Case {
    const char* moment;
    const char* zone;
    const char* date;
  };
  const Case cases[] = {
      {"1901-01-01T00:00:00Z", "TZ=UTC", "\nTuesday, January 1, 1901\n"},
      {"1901-01-01T01:00:00+01:00", "TZ=UTC", "\nTuesday, January 1, 1901\n"},
      {"1901-01-01T00:00:00Z", "TZ=Etc/GMT+12", "\nMonday, December 31, 1900\n"},
      {"2099-12-31T23:59:59Z", "TZ=UTC", "\nThursday, December 31, 2099\n"},
      {"2099-12-31T23:59:59Z", "TZ=Etc/GMT-14", "\nFriday, January 1, 2100\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = RunSky({"--at", c.moment, "--lat", "0", "--lon", "0"}, {c.zone, "LC_ALL=C"});
    EXPECT_EQ(run.status, 0) << c.moment << run.err;
    EXPECT_NE(run.out.find(c.date), std::string::npos) << c.moment << run.out;
  }
}

// Help and the version are answered as soon as they are read: options after
// them are not looked at, arguments before them that are no options neither.
TEST_F(VelmoraSkyTest, HelpAndVersionAnswerWhereTheyStand) {
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--he"}, true},
      {{"--json", "-h", "--bogus"}, true},
      {{"stray", "--help"}, true},
      {{"/?"}, true},
      {{"--json", "/?"}, true},
      {{"--version"}, false},
      {{"--v"}, false},
      {{"--lat", "10", "--version", "--lat=north"}, false},
  };
  const std::regex version("velmora-sky [0-9]+(\\.[0-9]+)+\n");
  for (const Case& c : cases) {
    const ProcessResult run = RunSky(c.args);
    EXPECT_EQ(run.status, 0) << Joined(c.args) << run.err;
    EXPECT_EQ(run.err, "") << Joined(c.args);
    if (c.help) EXPECT_EQ(run.out.rfind("usage: velmora-sky ", 0), 0u) << Joined(c.args) << run.out;
    else EXPECT_TRUE(std::regex_match(run.out, version)) << Joined(c.args) << run.out;
  }
  const ProcessResult help = RunSky({"--help"});
  const std::string years =
      "years " + std::to_string(FIRST_REPORTED_YEAR) + " to " + std::to_string(LAST_REPORTED_YEAR) + " in UTC";
  for (const char* option : {"--at", "--lat", "--lon", "--language", "--json", "--help", "-h", "--version",
                             "--lat=51.5", "+03:00", years.c_str()}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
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
