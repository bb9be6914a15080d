// The Win32 host from outside, as the system runs a screen saver: the probe
// program (win32_host_probe.cpp, a stand-in scene on the real host) started
// with the command lines of the convention. Full screen covers the screen and
// ends on input; the preview fills the window it is given and ends with it;
// the hooks come in their order on one thread; a bad command line is refused
// with a message.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "win32_preview_parent.h"
#include "win32_run_program.h"

namespace {

constexpr DWORD kWaitMilliseconds = 60000;
const wchar_t kHostWindowClass[] = L"VelmoraScreenSaver";

std::wstring ProbePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"win32_host_probe.exe";
}

std::wstring SaverPath() {
  std::wstring path = ProbePath();
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"Velmora.scr";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Waits for the process to end, handling messages meanwhile; its exit code,
// or -1 when it did not end in time (it is then ended).
int WaitForExit(HANDLE process) {
  const DWORD deadline = GetTickCount() + kWaitMilliseconds;
  while (GetTickCount() < deadline) {
    if (MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process, &code);
      return static_cast<int>(code);
    }
    PumpMessages();
  }
  TerminateProcess(process, 99);
  return -1;
}

class Probe {
 public:
  // Starts the probe with the arguments; its log goes to a file of its own.
  // `displayOffTicks` ("A,B"), when given, has it tell its window that the
  // display went off at its timer's tick A and on at tick B.
  explicit Probe(const std::string& arguments, const wchar_t* displayOffTicks = nullptr) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    wchar_t file[MAX_PATH] = {};
    GetTempFileNameW(folder, L"vlp", 0, file);
    logPath_ = file;
    SetEnvironmentVariableW(L"VELMORA_PROBE_LOG", logPath_.c_str());
    SetEnvironmentVariableW(L"VELMORA_PROBE_DISPLAY_OFF", displayOffTicks);
    std::wstring commandLine = L"\"" + ProbePath() + L"\" " + Wide(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_);
    SetEnvironmentVariableW(L"VELMORA_PROBE_LOG", nullptr);
    SetEnvironmentVariableW(L"VELMORA_PROBE_DISPLAY_OFF", nullptr);
  }
  ~Probe() {
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    DeleteFileW(logPath_.c_str());
  }
  bool Started() const { return started_; }
  HANDLE Process() const { return process_.hProcess; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream log(logPath_.c_str());
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // Waits, handling messages, until the probe has drawn `count` frames more
  // than it had; false when it ended or did not get there in time.
  bool WaitForFrames(int count) {
    const int target = FramesDrawn() + count;
    const DWORD deadline = GetTickCount() + kWaitMilliseconds;
    while (GetTickCount() < deadline && Running()) {
      if (FramesDrawn() >= target) return true;
      PumpMessages();
      Sleep(20);
    }
    return false;
  }
  // Waits, handling messages, until the probe has logged the line; false
  // when it ended or did not log it in time.
  bool WaitForLine(const std::string& wanted) {
    const DWORD deadline = GetTickCount() + kWaitMilliseconds;
    while (GetTickCount() < deadline && Running()) {
      const std::vector<std::string> lines = LogLines();
      if (std::find(lines.begin(), lines.end(), wanted) != lines.end()) return true;
      PumpMessages();
      Sleep(20);
    }
    return false;
  }
  // The host's window: the top-level one in full screen, the parent's child
  // in preview.
  HWND Window(HWND parent = nullptr) const {
    if (parent != nullptr) return FindWindowExW(parent, nullptr, kHostWindowClass, nullptr);
    struct Search {
      DWORD processId;
      HWND found;
    } search{process_.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* search = reinterpret_cast<Search*>(data);
          DWORD processId = 0;
          GetWindowThreadProcessId(window, &processId);
          wchar_t className[64] = {};
          GetClassNameW(window, className, 64);
          if (processId != search->processId || std::wstring(className) != kHostWindowClass ||
              !IsWindowVisible(window)) {
            return TRUE;
          }
          search->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  int FramesDrawn() const {
    int frames = 0;
    for (const std::string& line : LogLines()) frames += line.rfind("frame ", 0) == 0;
    return frames;
  }
 private:
  std::wstring logPath_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// The hooks in their order, with the drawing area and the viewport the given
// size throughout, and no broken guarantee.
void ExpectHooksInOrder(const std::vector<std::string>& lines, bool preview, int width, int height) {
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "config");
  char start[128];
  std::snprintf(start, sizeof start, "start current=1 preview=%d area=%dx%d", preview, width, height);
  EXPECT_EQ(lines[1], start);
  char frameTail[128];
  std::snprintf(frameTail, sizeof frameTail, " area=%dx%d viewport=0,0,%d,%d ", width, height, width, height);
  for (size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("frame ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(frameTail), std::string::npos) << lines[i];
  }
}

// A tick of the program's timer has run between the frames by the time a
// few have been drawn.
void ExpectThreadTimerTicked(const std::vector<std::string>& lines) {
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  const size_t at = last.find("ticks=");
  ASSERT_NE(at, std::string::npos) << last;
  EXPECT_GT(std::stoi(last.substr(at + 6)), 0) << last;
}

struct CommandLineCase {
  const char* arguments;
  int exitCode;
  const char* message;
};

TEST(Win32Host, RefusesACommandLineItDoesNotUnderstandWithAMessage) {
  const CommandLineCase cases[] = {
      {"/x", 2, "unknown argument \"/x\""},
      {"/s /sx", 2, "unknown argument \"/sx\""},
      {"/s:1", 2, "\"1\" is not a monitor's rectangle X,Y,WIDTH,HEIGHT"},
      {"/s:0,0,1280", 2, "\"0,0,1280\" is not a monitor's rectangle"},
      {"/s:0,0,1280,720,1", 2, "\"0,0,1280,720,1\" is not a monitor's rectangle"},
      {"/s:0,0,0,720", 2, "\"0,0,0,720\" is not a monitor's rectangle"},
      {"/s:0,0,1280,-720", 2, "\"0,0,1280,-720\" is not a monitor's rectangle"},
      {"/s:+0,0,1280,720", 2, "\"+0,0,1280,720\" is not a monitor's rectangle"},
      {"/s:0,,1280,720", 2, "\"0,,1280,720\" is not a monitor's rectangle"},
      {"/s:0x10,0,1280,720", 2, "\"0x10,0,1280,720\" is not a monitor's rectangle"},
      {"/s:99999999999,0,1280,720", 2, "\"99999999999,0,1280,720\" is not a monitor's rectangle"},
      {"/p", 2, "/p needs a window handle"},
      {"/p abc", 2, "\"abc\" is not a window handle"},
      {"/p:0", 2, "\"0\" is not a window handle"},
      {"/p 99999999999", 2, "\"99999999999\" is not a window handle"},
      {"/p 4000000000", 1, "there is no window 4000000000"},
  };
  for (const CommandLineCase& c : cases) {
    const Win32ProgramRun run = RunWin32Program(L"\"" + ProbePath() + L"\" " + Wide(c.arguments));
    ASSERT_TRUE(run.started) << c.arguments;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.output.find(std::string("Velmora.scr: ") + c.message), std::string::npos)
        << c.arguments << ": " << run.output;
  }
}

// The screen saver's own help, in each spelling a user may try; every mode
// and every display switch is listed.
TEST(Win32ScreenSaverProgram, HelpListsTheModesAndTheDisplaySwitches) {
  for (const char* asking : {"/?", "-?", "--help", "/s /?"}) {
    const Win32ProgramRun run = RunWin32Program(L"\"" + SaverPath() + L"\" " + Wide(asking));
    ASSERT_TRUE(run.started) << asking;
    EXPECT_EQ(run.exitCode, 0) << asking;
    for (const char* listed : {"/s ", "/p HWND", "/c ", "--no-stars", "--no-panel", "--no-clouds", "--no-day-night"}) {
      EXPECT_NE(run.output.find(listed), std::string::npos) << asking << " leaves out " << listed << ": " << run.output;
    }
  }
  const Win32ProgramRun refused = RunWin32Program(L"\"" + SaverPath() + L"\" --bogus");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("/? lists them all"), std::string::npos) << refused.output;
}

enum class Ending { Key, Click, FarMove };

// Full screen: a topmost popup over the whole screen, the hooks in order, a
// small movement of the pointer ignored, and each kind of input ending it.
TEST(Win32Host, FullScreenCoversTheScreenAndEndsOnInput) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (Ending ending : {Ending::Key, Ending::Click, Ending::FarMove}) {
    const int kind = static_cast<int>(ending);
    SetCursorPos(100, 100);
    Probe probe("/s");
    ASSERT_TRUE(probe.Started());
    ASSERT_TRUE(probe.WaitForFrames(3)) << kind;
    const HWND window = probe.Window();
    ASSERT_NE(window, nullptr) << kind;
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, screenWidth);
    EXPECT_EQ(rect.bottom, screenHeight);
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_CHILD, 0);

    // A movement of a few pixels from where the pointer was at the start is
    // a resting hand.
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    SetCursorPos(103, 102);
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(103, 102));
    ASSERT_TRUE(probe.WaitForFrames(3)) << kind << ": a small movement ended it";

    switch (ending) {
      case Ending::Key:
        PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
        break;
      case Ending::Click:
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        break;
      case Ending::FarMove:
        SetCursorPos(160, 100);
        PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(160, 100));
        break;
    }
    EXPECT_EQ(WaitForExit(probe.Process()), 0) << kind;
    const std::vector<std::string> lines = probe.LogLines();
    ExpectHooksInOrder(lines, false, screenWidth, screenHeight);
    ExpectThreadTimerTicked(lines);
  }
}

// Nobody sees a frame while the display is off or the window is minimised:
// none is drawn then, and drawing goes on when it shows again.
TEST(Win32Host, DrawsNoFrameWhileNobodySeesIt) {
  {
    // Off at the 10th tick of the probe's 32 ms timer, on at the 60th.
    Probe probe("/s", L"10,60");
    ASSERT_TRUE(probe.Started());
    ASSERT_TRUE(probe.WaitForLine("display on"));
    EXPECT_TRUE(probe.WaitForFrames(3)) << "no frames once the display was on again";
    const std::vector<std::string> lines = probe.LogLines();
    const auto off = std::find(lines.begin(), lines.end(), "display off");
    const auto on = std::find(lines.begin(), lines.end(), "display on");
    ASSERT_TRUE(off != lines.end() && on != lines.end() && off < on) << "the probe did not switch the display";
    EXPECT_EQ(std::count_if(off, on, [](const std::string& line) { return line.rfind("frame ", 0) == 0; }), 0)
        << "frames drawn while the display was off";
    for (const std::string& line : lines) EXPECT_NE(line.rfind("fault", 0), 0u) << line;
    PostMessageW(probe.Window(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(WaitForExit(probe.Process()), 0);
  }
  {
    Probe probe("/s");
    ASSERT_TRUE(probe.Started());
    ASSERT_TRUE(probe.WaitForFrames(3));
    const HWND window = probe.Window();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    Sleep(300);  // a frame under way may still end
    const int minimisedFrom = probe.FramesDrawn();
    Sleep(1000);
    EXPECT_EQ(probe.FramesDrawn(), minimisedFrom) << "frames drawn while minimised";
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(probe.WaitForFrames(3)) << "no frames once restored";
    PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(WaitForExit(probe.Process()), 0);
  }
}

// A copy for one of several monitors: its window covers exactly the
// rectangle it was given, in the virtual screen's pixels, also one left of
// and above the primary monitor, and draws there until input ends it.
TEST(Win32Host, FullScreenOverAGivenMonitorCoversItsRectangle) {
  struct Case {
    const char* rectangle;
    RECT expected;
  };
  const Case cases[] = {{"100,50,400,300", {100, 50, 500, 350}}, {"-300,-200,320,240", {-300, -200, 20, 40}}};
  for (const Case& c : cases) {
    Probe probe(std::string("/s:") + c.rectangle);
    ASSERT_TRUE(probe.Started());
    ASSERT_TRUE(probe.WaitForFrames(3)) << c.rectangle;
    const HWND window = probe.Window();
    ASSERT_NE(window, nullptr) << c.rectangle;
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_TRUE(EqualRect(&rect, &c.expected))
        << c.rectangle << ": " << rect.left << "," << rect.top << " to " << rect.right << "," << rect.bottom;
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(WaitForExit(probe.Process()), 0) << c.rectangle;
    ExpectHooksInOrder(probe.LogLines(), false, c.expected.right - c.expected.left,
                       c.expected.bottom - c.expected.top);
  }
}

// The preview: a child filling the given window's client area, in preview
// mode, drawing, and ending when that window goes.
TEST(Win32Host, PreviewFillsTheGivenWindowAndEndsWithIt) {
  constexpr int WIDTH = 320, HEIGHT = 240;
  HWND parent = MakePreviewParent(WIDTH, HEIGHT);
  ASSERT_NE(parent, nullptr);
  for (const char* form : {"/p %llu", "/P:%llu", "-p %llu"}) {
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, form,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)));
    Probe probe(arguments);
    ASSERT_TRUE(probe.Started());
    ASSERT_TRUE(probe.WaitForFrames(3)) << arguments;
    const HWND child = probe.Window(parent);
    ASSERT_NE(child, nullptr) << arguments;
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, WIDTH);
    EXPECT_EQ(client.bottom, HEIGHT);
    EXPECT_NE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD, 0);
    ExpectHooksInOrder(probe.LogLines(), true, WIDTH, HEIGHT);
    if (form[1] == 'p' && form[0] == '-') {
      // The last form: the preview ends with its window.
      DestroyWindow(parent);
      parent = nullptr;
    } else {
      // A new preview for the same box: the old one is closed first.
      PostMessageW(child, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(WaitForExit(probe.Process()), 0) << arguments;
  }
  if (parent != nullptr) DestroyWindow(parent);
}

}  // namespace
