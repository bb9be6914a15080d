// The system layer on Windows (under Wine in the tests): the time zone, the
// overlay's date texts in English and Russian, the folders, the program's
// path, and text written to a console. Wine takes the zone from TZ when the process starts, so the cases of
// a known zone run when TZ names one of them, and skip otherwise.
#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/crt_locale.h"
#include "platform/system/date_text.h"
#include "platform/system/system.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr time_t DECEMBER_15_2026_10_00_UTC = 1797328800;
constexpr time_t JULY_15_2026_10_00_UTC = 1784109600;

struct ZoneCase {
  const char* tz;
  time_t moment;
  long bias;
  bool daylightInEffect;
  long offsetNow;  // bias plus the standard or the daylight bias
  const char* englishTime;  // with U+202F before the day period, as the Linux build's ICU writes it
  const char* russianTime;
};

const ZoneCase ZONE_CASES[] = {
    {"UTC", DECEMBER_15_2026_10_00_UTC, 0, false, 0, "10:00:00\u202FAM", "10:00:00"},
    {"Europe/Moscow", DECEMBER_15_2026_10_00_UTC, -180, false, -180, "1:00:00\u202FPM", "13:00:00"},
    {"Europe/Moscow", JULY_15_2026_10_00_UTC, -180, false, -180, "1:00:00\u202FPM", "13:00:00"},
    {"Europe/Berlin", DECEMBER_15_2026_10_00_UTC, -60, false, -60, "11:00:00\u202FAM", "11:00:00"},
    {"Europe/Berlin", JULY_15_2026_10_00_UTC, -60, true, -120, "12:00:00\u202FPM", "12:00:00"},
    {"America/New_York", JULY_15_2026_10_00_UTC, 300, true, 240, "6:00:00\u202FAM", "06:00:00"},
};

std::string ProcessZone() {
  const char* tz = std::getenv("TZ");
  return tz != nullptr ? tz : "";
}

class Win32System : public testing::Test {
 protected:
  void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(Win32System, TimeZoneAndClockTextsOfAKnownZone) {
  bool ran = false;
  for (const ZoneCase& c : ZONE_CASES) {
    if (ProcessZone() != c.tz) continue;
    ran = true;
    SCOPED_TRACE(std::string(c.tz) + " at " + std::to_string(c.moment));
    const TimeZoneInformation zone = GetTimeZoneInformationAt(c.moment);
    EXPECT_EQ(zone.bias, c.bias);
    EXPECT_EQ(zone.daylightInEffect, c.daylightInEffect);
    EXPECT_EQ(zone.bias + (zone.daylightInEffect ? zone.daylightBias : zone.standardBias), c.offsetNow);
    std::string time;
    SetCrtLocale("English");
    ASSERT_TRUE(FormatLongTime(c.moment, &time));
    EXPECT_EQ(time, c.englishTime);
    SetCrtLocale("Russian");
    ASSERT_TRUE(FormatLongTime(c.moment, &time));
    EXPECT_EQ(time, c.russianTime);
  }
  if (!ran) GTEST_SKIP() << "TZ \"" << ProcessZone() << "\" is none of the zones this test knows";
}

// Noon UTC is the same date in every zone from UTC-11 to UTC+11.
TEST_F(Win32System, LongDateInTheRunTimesLanguage) {
  const time_t noon = DECEMBER_15_2026_10_00_UTC + 2 * 60 * 60;
  std::string date = "untouched";
  ASSERT_STREQ(SetCrtLocale("English"), "English");
  ASSERT_TRUE(FormatLongDate(noon, &date));
  EXPECT_EQ(date, "Tuesday, December 15, 2026");
  ASSERT_STREQ(SetCrtLocale("Russian"), "Russian");
  ASSERT_TRUE(FormatLongDate(noon, &date));
  // The month after the day in the genitive, U+202F before the year's "г.".
  EXPECT_EQ(date, "вторник, 15 декабря 2026\u202Fг.");
}

TEST_F(Win32System, UnknownRunTimeLocaleFallsBackToC) {
  EXPECT_STREQ(SetCrtLocale("no such language"), "C");
  std::string date;
  ASSERT_TRUE(FormatLongDate(DECEMBER_15_2026_10_00_UTC + 2 * 60 * 60, &date));
  EXPECT_NE(date.find("2026"), std::string::npos) << date;
}

// The timestamp parsers are the Linux ones, built on the run-time's
// _mkgmtime here.
TEST_F(Win32System, TimestampsAreReadAsUtc) {
  time_t moment = 0;
  ASSERT_TRUE(ParseUtcTimestamp("2026-12-15T10:00:00Z", &moment));
  EXPECT_EQ(moment, DECEMBER_15_2026_10_00_UTC);
  ASSERT_TRUE(ParseZonedTimestamp("2026-12-15T13:00+03:00", &moment));
  EXPECT_EQ(moment, DECEMBER_15_2026_10_00_UTC);
  FixClock(JULY_15_2026_10_00_UTC);
  EXPECT_EQ(CurrentTime(), JULY_15_2026_10_00_UTC);
  ReleaseClock();
  EXPECT_NE(CurrentTime(), JULY_15_2026_10_00_UTC);
}

bool IsFolder(const std::string& path) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(Win32System, FoldersAreTheUsersOwn) {
  for (const std::string& folder : {HomeFolder(), UserDataFolder(), UserConfigFolder(), UserCacheFolder()}) {
    EXPECT_TRUE(IsFolder(folder)) << folder;
    EXPECT_FALSE(EndsWith(folder, "\\")) << folder;
  }
  EXPECT_EQ(UserDataFolder().rfind(HomeFolder() + "\\", 0), 0u) << UserDataFolder();

  // The programs folder when this user may write there, else the user's own.
  const std::string install = DefaultInstallFolder();
  EXPECT_TRUE(EndsWith(install, "\\Velmora 3D")) << install;
  wchar_t programs[MAX_PATH] = {};
  ASSERT_TRUE(GetEnvironmentVariableW(L"ProgramFiles", programs, MAX_PATH) > 0);
  const bool inPrograms = install == Utf8FromSystemText(programs) + "\\Velmora 3D";
  EXPECT_TRUE(inPrograms || install == UserDataFolder() + "\\Velmora 3D") << install;
}

TEST_F(Win32System, RunningProgramPathNamesThisTest) {
  const std::string path = RunningProgramPath();
  EXPECT_TRUE(EndsWith(path, "\\win32_system_test.exe")) << path;
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(path, &wide));
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

namespace {

// A console shows the letters written to it whatever its code page: they
// reach it as UTF-16, where their UTF-8 bytes would show as other letters.
TEST(Win32ConsoleText, AConsoleShowsTheLettersWhateverItsCodePage) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  ASSERT_TRUE(SetConsoleOutputCP(437));
  const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  // A console program's standard output: the console's screen, opened to be
  // read and written, under a C run-time stream.
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  std::FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(output), _O_WRONLY), "w");
  ASSERT_NE(console, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &before));
  const std::wstring shown = L"\x0414\x043E\x043B\x0433\x043E\x0442\x0430 37\x00B0 E";  // "Долгота 37° E"
  EXPECT_TRUE(WriteUtf8Text(console, "\xD0\x94\xD0\xBE\xD0\xBB\xD0\xB3\xD0\xBE\xD1\x82\xD0\xB0 37\xC2\xB0 E"));
  wchar_t read[32] = {};
  DWORD count = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, read, static_cast<DWORD>(shown.size()), before.dwCursorPosition,
                                          &count));
  EXPECT_EQ(std::wstring(read, count), shown);
  std::fclose(console);
  CloseHandle(screen);
  FreeConsole();
}

}  // namespace
