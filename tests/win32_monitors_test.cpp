// Velmora.scr full screen, started as the system starts it, on Wine desktops
// of their own shape (tests/wine_desktop.sh, which paints the desktop a
// colour no picture of Velmora has): on two monitors side by side
// (TwoMonitors), every monitor covered, each with its own globe and panel,
// and input over either monitor ending the saver on both; on a 4K screen
// (FourK), the panel's clock twice as tall on a desktop at 192 DPI as at 96.
// The screens are kept as BMP files in build/test-artifacts/ to be looked at.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/picture_checks.h"
#include "tests/win32_installed_textures.h"
#include "tests/win32_window_picture.h"

namespace {

// How long a sign (a covered screen, an ended process) may take before it is
// called missing: it tells a hang from a slow machine, nothing more.
constexpr DWORD kDeadlineMilliseconds = 90000;

// Only the globe, lit all over, far brighter than anything else drawn.
const char kGlobeAlone[] = "--no-stars --no-panel --no-day-night";

bool WaitUntil(const std::function<bool()>& condition) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > kDeadlineMilliseconds) return false;
    Sleep(250);
  }
  return true;
}

// The monitors as the saver sees them, the primary first.
std::vector<RECT> Monitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        auto* monitors = reinterpret_cast<std::vector<RECT>*>(data);
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        monitors->insert((info.dwFlags & MONITORINFOF_PRIMARY) ? monitors->begin() : monitors->end(), info.rcMonitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

// The whole virtual screen as the display shows it now.
Picture Screen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  Picture screen{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), {}};
  screen.rgba = ScreenPixels(left, top, screen.width, screen.height);
  return screen;
}

// The monitor's part of a picture of the virtual screen.
Area AreaOf(const RECT& monitor) {
  return {monitor.left - GetSystemMetrics(SM_XVIRTUALSCREEN), monitor.top - GetSystemMetrics(SM_YVIRTUALSCREEN),
          monitor.right - monitor.left, monitor.bottom - monitor.top};
}

int PixelsOfColour(const Picture& picture, const unsigned char* colour) {
  int count = 0;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) count += std::equal(colour, colour + 3, &picture.rgba[i]);
  return count;
}

// How many Velmora.scr processes run: the one the system starts, and its
// copies for the other monitors.
int SaverProcesses() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    count += _wcsicmp(entry.szExeFile, L"Velmora.scr") == 0;
  }
  CloseHandle(snapshot);
  return count;
}

// Velmora.scr beside this program, started with the arguments; ended at the
// latest when the run goes out of scope.
class SaverRun {
 public:
  explicit SaverRun(const std::string& arguments) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path);
    program.resize(program.find_last_of(L"\\/") + 1);
    program += L"Velmora.scr";
    std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_);
  }
  ~SaverRun() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  bool Started() const { return started_; }
  // The exit code once it has ended, -1 when it is still running at the deadline.
  int WaitForExit() const {
    DWORD code = 0;
    if (WaitForSingleObject(process_.hProcess, kDeadlineMilliseconds) != WAIT_OBJECT_0) return -1;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }
  void Terminate() const { TerminateProcess(process_.hProcess, 1); }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// Keeps the picture as build/test-artifacts/win32_monitors_<name>.bmp.
void KeepPicture(const Picture& picture, const std::string& name) {
  const std::filesystem::path folder = VELMORA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / ("win32_monitors_" + name + ".bmp");
  EXPECT_TRUE(WriteBmpPicture(path, picture.width, picture.height, picture.rgba)) << path.string();
}

// A desktop of wine_desktop.sh, on which the saver is run again and again.
class SaverDesktop : public testing::Test {
 protected:
  // Before each run: no saver left of an earlier one, and the whole screen
  // the colour the desktop was painted, which is then looked for.
  void ExpectDesktopAllOver() {
    EXPECT_EQ(SaverProcesses(), 0);
    EXPECT_TRUE(WaitUntil([&] {
      const Picture screen = Screen();
      if (screen.rgba.empty()) return false;
      std::copy_n(screen.rgba.begin(), 3, desktopColour_);
      return PixelsOfColour(screen, desktopColour_) == screen.width * screen.height;
    })) << "the screen is not the desktop's colour all over";
  }

  // The screen once the saver covers it: no pixel of the desktop's colour
  // left, and `shown` true of it; then a second later, when a few more frames
  // have been drawn. Empty when that did not come before the deadline.
  Picture CoveredScreen(const std::function<bool(const Picture&)>& shown) {
    Picture screen;
    const bool covered = WaitUntil([&] {
      screen = Screen();
      return !screen.rgba.empty() && PixelsOfColour(screen, desktopColour_) == 0 && shown(screen);
    });
    EXPECT_TRUE(covered) << PixelsOfColour(screen, desktopColour_) << " pixels still show the desktop";
    if (!covered) return {};
    Sleep(1000);
    return Screen();
  }

  unsigned char desktopColour_[3] = {};
};

// ---------------------------------------------------------------- two monitors side by side

class TwoMonitors : public SaverDesktop {
 protected:
  void SetUp() override {
    monitors_ = Monitors();
    ASSERT_EQ(monitors_.size(), 2u) << "run on two monitors (tests/wine_desktop.sh with two heads)";
  }

  bool GlobeOnEveryMonitor(const Picture& screen) const {
    return std::all_of(monitors_.begin(), monitors_.end(),
                       [&](const RECT& monitor) { return FindLitDisc(screen, AreaOf(monitor)).Width() > 0; });
  }

  // No process of the saver is left, the first or a copy, by the deadline.
  void ExpectEveryProcessEnds(const std::string& what) {
    EXPECT_TRUE(WaitUntil([] { return SaverProcesses() == 0; })) << what << ": " << SaverProcesses() << " left";
  }

  std::vector<RECT> monitors_;
};

enum class Ending { FarMoveOverSecond, JumpFromFirstToSecond, ClickOverSecond, ClickOverFirst };

void SendClick() {
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof clicks[0]);
}

// Each monitor shows its own globe, round and in its middle, and nothing of
// the desktop is left; one process runs for each monitor; and input over
// either monitor ends all of them. The pointer rests where the input will
// come before the saver starts, so that its windows appear under it; or it
// rests over the first and jumps to the second, whose window has seen no
// move before and must still know where the pointer was at the start.
TEST_F(TwoMonitors, EveryMonitorShowsItsOwnGlobeAndInputOverEitherEndsItOnBoth) {
  struct Case {
    Ending ending;
    const char* what;
  };
  const Case cases[] = {{Ending::FarMoveOverSecond, "a far move over the second monitor"},
                        {Ending::JumpFromFirstToSecond, "a jump from the first monitor to the second"},
                        {Ending::ClickOverSecond, "a click over the second monitor"},
                        {Ending::ClickOverFirst, "a click over the first monitor"}};
  for (const Case& c : cases) {
    ExpectDesktopAllOver();
    const bool startsOverFirst = c.ending == Ending::ClickOverFirst || c.ending == Ending::JumpFromFirstToSecond;
    const RECT& start = startsOverFirst ? monitors_[0] : monitors_[1];
    SetCursorPos(start.left + 300, start.top + 300);
    SaverRun saver(std::string("/s ") + kGlobeAlone);
    ASSERT_TRUE(saver.Started());
    const Picture screen = CoveredScreen([&](const Picture& shown) { return GlobeOnEveryMonitor(shown); });
    ASSERT_FALSE(screen.rgba.empty()) << c.what;
    if (c.ending == Ending::FarMoveOverSecond) KeepPicture(screen, "two_globes");
    for (size_t i = 0; i < monitors_.size(); ++i) {
      ExpectRoundAndCentred(screen, AreaOf(monitors_[i]), std::string(c.what) + ", monitor " + std::to_string(i));
    }
    EXPECT_EQ(SaverProcesses(), 2) << c.what;

    if (c.ending == Ending::FarMoveOverSecond) {
      SetCursorPos(start.left + 600, start.top + 400);
    } else if (c.ending == Ending::JumpFromFirstToSecond) {
      SetCursorPos(monitors_[1].left + 300, monitors_[1].top + 300);
    } else {
      SendClick();
    }
    EXPECT_EQ(saver.WaitForExit(), 0) << c.what;
    ExpectEveryProcessEnds(c.what);
  }
}

// The whole picture: each monitor with its own panel, the clock of the same
// size in the corner of each; and when the first process is ended from
// outside, without a word to its copies, they end with it.
TEST_F(TwoMonitors, EachMonitorHasItsOwnPanelAndTheCopiesEndWithTheFirst) {
  ExpectDesktopAllOver();
  SaverRun saver("/s --no-stars");
  ASSERT_TRUE(saver.Started());
  const Picture screen = CoveredScreen([&](const Picture& shown) {
    return std::all_of(monitors_.begin(), monitors_.end(),
                       [&](const RECT& monitor) { return ClockHeight(shown, AreaOf(monitor)) > 0; });
  });
  ASSERT_FALSE(screen.rgba.empty());
  KeepPicture(screen, "two_panels");
  const int firstClock = ClockHeight(screen, AreaOf(monitors_[0]));
  EXPECT_GT(firstClock, 10);
  EXPECT_NEAR(ClockHeight(screen, AreaOf(monitors_[1])), firstClock, 1);
  EXPECT_EQ(SaverProcesses(), 2);

  saver.Terminate();
  ExpectEveryProcessEnds("the first process ended from outside");
}

// ---------------------------------------------------------------- a 4K screen

// The textures of an installation, so that the kept picture is the saver's
// real one.
class FourK : public SaverDesktop {
 protected:
  static void SetUpTestSuite() {
    installFolder_ = TemporaryTextureFolder();
    texturesInstalled_ = ConvertShippedTextures(installFolder_) && NameInstalledTextures(installFolder_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(installFolder_); }

  void SetUp() override {
    ASSERT_TRUE(texturesInstalled_);
    const std::vector<RECT> monitors = Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    ASSERT_EQ(monitors[0].right - monitors[0].left, 3840) << "run on a 4K screen (tests/wine_desktop.sh 3840x2160)";
    ASSERT_EQ(monitors[0].bottom - monitors[0].top, 2160);
    screen_ = AreaOf(monitors[0]);
  }

  // The desktop's DPI, which each program reads when it starts.
  static void SetDesktopDpi(DWORD dpi) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi),
              ERROR_SUCCESS);
  }

  static std::string installFolder_;
  static bool texturesInstalled_;
  Area screen_{};
};
std::string FourK::installFolder_;
bool FourK::texturesInstalled_ = false;

// At 96 DPI and at 192 (200 %), both wide enough for the wide screen's fonts:
// the clock is twice as tall at twice the scale. The stars stay off, so that
// none shines into the clock's corner.
TEST_F(FourK, TheClockIsTwiceAsTallOnADesktopAtTwiceTheDpi) {
  int clockHeights[2] = {};
  const DWORD dpis[2] = {96, 192};
  for (int i = 0; i < 2; ++i) {
    ExpectDesktopAllOver();
    SetDesktopDpi(dpis[i]);
    SaverRun saver("/s --no-stars");
    ASSERT_TRUE(saver.Started());
    const Picture screen = CoveredScreen([&](const Picture& shown) { return ClockHeight(shown, screen_) > 0; });
    ASSERT_FALSE(screen.rgba.empty()) << dpis[i] << " DPI";
    if (dpis[i] == 192) KeepPicture(screen, "4k_192dpi");
    clockHeights[i] = ClockHeight(screen, screen_);
    saver.Terminate();
    EXPECT_EQ(saver.WaitForExit(), 1);
  }
  SetDesktopDpi(96);
  EXPECT_GT(clockHeights[0], 20);
  EXPECT_NEAR(static_cast<double>(clockHeights[1]) / clockHeights[0], 2.0, 0.1)
      << "the clock is " << clockHeights[0] << " pixels tall at 96 DPI and " << clockHeights[1] << " at 192";
}

}  // namespace
