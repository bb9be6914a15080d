#include "platform/win32/host_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/multisample.h"

namespace {

const char kProgramName[] = "Velmora.scr";
const wchar_t kWindowClass[] = L"VelmoraScreenSaver";
constexpr UINT kFramePeriodMilliseconds = 32;
constexpr UINT_PTR kFrameTimerId = 1;
// The power setting whose changes say the display went off (0), on (1) or
// dimmed (2): GUID_CONSOLE_DISPLAY_STATE.
constexpr GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr DWORD kDisplayOff = 0;
// A window that appears under the pointer is sent a move although nobody
// moved it, and a resting hand jitters: full screen ends only on a movement
// larger than this, in pixels along either axis, from where the pointer was
// first seen.
constexpr int kPointerMovementThreshold = 5;
// Window handles have 32 significant bits, also in a 64-bit process.
constexpr unsigned long long kLargestWindowHandle = 0xFFFFFFFFull;
// Far beyond any virtual screen, and small enough that a monitor's far edge
// still fits in a coordinate.
constexpr long kLargestMonitorCoordinate = 1000000;

enum class HostMode { ConfigurationDialog, Preview, FullScreen };

struct CommandLine {
  HostMode mode = HostMode::ConfigurationDialog;
  HWND previewParent = nullptr;
  // Full screen over this monitor alone, in the virtual screen's pixels: a
  // copy that the first process started for one of the other monitors.
  bool monitorGiven = false;
  RECT monitor{};
};

struct Win32Host {
  HostMode mode = HostMode::FullScreen;
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC context = nullptr;
  bool doubleBuffered = true;
  int width = 0;
  int height = 0;
  SceneCallback startScene = nullptr;
  FrameCallback drawSceneFrame = nullptr;
  SceneCallback endScene = nullptr;
  bool sceneStarted = false;
  // Starts at the window's first paint.
  bool frameTimerRunning = false;
  bool drawingFrame = false;
  TimerTick threadTick = nullptr;
  MultisampleFormat multisample;
  // Where the pointer was when full screen started: a window that the
  // pointer enters later sees its first move only there, after the movement.
  POINT pointerStart{};
  // The monitor's dots per inch, kept current by WM_DPICHANGED.
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  // While the display is off nobody sees a frame, so none is drawn.
  HPOWERNOTIFY displayStateNotification = nullptr;
  bool displayOff = false;
};

// The process's host, which the hooks of platform/host/host.h reach. Each
// run of the host starts afresh but for the multisampled format, which is
// looked for once in a process.
Win32Host host;
// The program's own thread timer: started again, it replaces the one there is.
UINT_PTR threadTimer = 0;
bool multisampleLookedFor = false;
// Set by the program before the host runs.
HostProgram hostProgram;
// Full screen over several monitors: the copies of this program that cover
// the others, and the job that ends them should this process end without
// ending them itself.
std::vector<HANDLE> monitorCopies;
HANDLE monitorCopiesJob = nullptr;

// A function of user32 that older Windows lacks, or null.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// ---------------------------------------------------------------- command line

// A window handle in decimal, as the system writes it; never 0.
bool ParseWindowHandle(const char* text, HWND* window) {
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || value == 0 || value > kLargestWindowHandle) return false;
  *window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  return true;
}

// One whole number of a monitor's rectangle, followed by `after` ('\0' for
// the last); *text moves past both.
bool ReadRectangleNumber(const char** text, char after, long* number) {
  const char* start = *text;
  if (!std::isdigit(static_cast<unsigned char>(start[start[0] == '-']))) return false;
  errno = 0;
  char* end = nullptr;
  *number = std::strtol(start, &end, 10);
  if (errno == ERANGE || *end != after || *number < -kLargestMonitorCoordinate || *number > kLargestMonitorCoordinate) {
    return false;
  }
  *text = end + (after != '\0');
  return true;
}

// A monitor's rectangle as "X,Y,WIDTH,HEIGHT" in the virtual screen's pixels,
// as the first process hands it to a copy; the size is never empty.
bool ParseMonitorRectangle(const char* text, RECT* monitor) {
  long x = 0, y = 0, width = 0, height = 0;
  if (!ReadRectangleNumber(&text, ',', &x) || !ReadRectangleNumber(&text, ',', &y) ||
      !ReadRectangleNumber(&text, ',', &width) || !ReadRectangleNumber(&text, '\0', &height) || width <= 0 ||
      height <= 0) {
    return false;
  }
  *monitor = {x, y, x + width, y + height};
  return true;
}

// A switch of the convention: "/" or "-", one letter in either case, then
// nothing or a colon and a value ("/c:1234"). The letter in lower case, and
// the value or null.
bool ReadSwitch(const char* argument, char* letter, const char** attached) {
  if ((argument[0] != '/' && argument[0] != '-') || argument[1] == '\0') return false;
  if (argument[2] != '\0' && argument[2] != ':') return false;
  *letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
  *attached = argument[2] == ':' ? argument + 3 : nullptr;
  return true;
}

// Reads the mode from the arguments. The configuration dialog wins over the
// preview, and both over full screen.
bool ParseCommandLine(int argc, char** argv, CommandLine* commandLine, std::string* complaint) {
  bool configuration = argc <= 1;
  bool fullScreen = false;
  HWND previewParent = nullptr;
  bool monitorGiven = false;
  RECT monitor{};
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    char letter = 0;
    const char* attached = nullptr;
    const bool isSwitch = ReadSwitch(argument, &letter, &attached);
    if (isSwitch && letter == 'c') {
      // The dialog's parent window, which the dialog does without.
      configuration = true;
    } else if (isSwitch && letter == 's') {
      fullScreen = true;
      if (attached != nullptr && !ParseMonitorRectangle(attached, &monitor)) {
        *complaint = "\"" + std::string(attached) + "\" is not a monitor's rectangle X,Y,WIDTH,HEIGHT";
        return false;
      }
      monitorGiven = monitorGiven || attached != nullptr;
    } else if (isSwitch && letter == 'p') {
      const char* handle = attached;
      if (handle == nullptr) {
        if (i + 1 == argc) {
          *complaint = std::string(argument) + " needs a window handle";
          return false;
        }
        handle = argv[++i];
      }
      if (!ParseWindowHandle(handle, &previewParent)) {
        *complaint = "\"" + std::string(handle) + "\" is not a window handle";
        return false;
      }
    } else {
      *complaint = "unknown argument \"" + std::string(argument) + "\" (known: /s, /p HWND, /c; /? lists them all)";
      return false;
    }
  }
  if (configuration) {
    commandLine->mode = HostMode::ConfigurationDialog;
  } else if (previewParent != nullptr) {
    commandLine->mode = HostMode::Preview;
    commandLine->previewParent = previewParent;
  } else {
    commandLine->mode = fullScreen ? HostMode::FullScreen : HostMode::ConfigurationDialog;
    commandLine->monitorGiven = monitorGiven;
    commandLine->monitor = monitor;
  }
  return true;
}

// ---------------------------------------------------------------- pixel formats and contexts

// The format HostConfig asks for: RGBA with 8-bit channels, the buffering
// and a depth buffer of 16 bits (class 1) or 32 (class 2).
PIXELFORMATDESCRIPTOR SceneFormatRequest(const HostConfig& config) {
  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (config.doubleBuffered ? PFD_DOUBLEBUFFER : 0);
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = 24;
  request.cAlphaBits = 8;
  request.cDepthBits = config.depthClass >= 2 ? 32 : 16;
  request.iLayerType = PFD_MAIN_PLANE;
  return request;
}

// Gives the window's device context the multisampled format the chooser
// found, else the closest to HostConfig's request.
bool SetSceneFormat(HDC deviceContext, const HostConfig& config, bool multisampled) {
  PIXELFORMATDESCRIPTOR request = SceneFormatRequest(config);
  int format = multisampled ? host.multisample.multisampleFormat : ChoosePixelFormat(deviceContext, &request);
  if (format == 0) return false;
  PIXELFORMATDESCRIPTOR chosen{};
  DescribePixelFormat(deviceContext, format, sizeof chosen, &chosen);
  return SetPixelFormat(deviceContext, format, &chosen);
}

bool MakeContextCurrent(HDC deviceContext, HGLRC* context) {
  *context = wglCreateContext(deviceContext);
  return *context != nullptr && wglMakeCurrent(deviceContext, *context);
}

void DropContext(HGLRC context) {
  wglMakeCurrent(nullptr, nullptr);
  if (context != nullptr) wglDeleteContext(context);
}

// The chooser wants a current context, and WGL hands out its extension
// functions only then; a window's pixel format can be set once, so the
// context lives on a hidden throw-away window that is destroyed before the
// real one is made.
void ProbeMultisampleFormat(const HostConfig& config) {
  HWND probe = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return;
  HDC deviceContext = GetDC(probe);
  HGLRC context = nullptr;
  if (SetSceneFormat(deviceContext, config, false) && MakeContextCurrent(deviceContext, &context)) {
    ChooseMultisampleFormat(&host.multisample);
  }
  DropContext(context);
  ReleaseDC(probe, deviceContext);
  DestroyWindow(probe);
}

// ---------------------------------------------------------------- the window

void ApplyViewport() { glViewport(0, 0, host.width, host.height); }

// The DPI of the monitor the window is on. GetDpiForWindow came with
// Windows 10 1607; before it, and for a process the system scales itself,
// the desktop's DPI stands for every monitor's.
UINT WindowDpi(HWND window) {
  static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void FollowClientSize() {
  RECT client{};
  GetClientRect(host.window, &client);
  host.width = client.right - client.left;
  host.height = client.bottom - client.top;
}

// A frame that drew nothing is not shown: the back buffer holds nothing
// defined after the previous swap. A frame still running (a callback that
// let messages through), a minimised window or a display that is off gets
// no new one; the frame timer's next tick draws again once it shows.
void DrawFrame() {
  if (host.drawingFrame || host.drawSceneFrame == nullptr || IsIconic(host.window) || host.displayOff) return;
  host.drawingFrame = true;
  if (host.drawSceneFrame()) {
    if (host.doubleBuffered) {
      SwapBuffers(host.deviceContext);
    } else {
      glFlush();
    }
  }
  host.drawingFrame = false;
}

bool PointerMovedFarFromStart(POINT at) {
  return std::abs(at.x - host.pointerStart.x) > kPointerMovementThreshold ||
         std::abs(at.y - host.pointerStart.y) > kPointerMovementThreshold;
}

// Whether the message is input that ends full screen: a key, a click, or the
// pointer moved well away from where it was when full screen started.
bool EndsFullScreen(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
      return true;
    case WM_MOUSEMOVE: {
      POINT at{};
      GetCursorPos(&at);
      return PointerMovedFarFromStart(at);
    }
    default:
      return false;
  }
}

LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The multisample probe's window shares the class and is left to the defaults.
  if (window != host.window || host.window == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  const bool fullScreen = host.mode == HostMode::FullScreen;
  if (fullScreen && EndsFullScreen(message)) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      ValidateRect(window, nullptr);
      if (!host.frameTimerRunning) host.frameTimerRunning = SetTimer(window, kFrameTimerId, kFramePeriodMilliseconds, nullptr) != 0;
      return 0;
    case WM_ERASEBKGND:
      // The scene covers every pixel; erasing first would only flicker.
      return 1;
    case WM_TIMER:
      if (wParam != kFrameTimerId) break;
      DrawFrame();
      return 0;
    case WM_SIZE:
      host.width = LOWORD(lParam);
      host.height = HIWORD(lParam);
      if (host.context != nullptr) ApplyViewport();
      return 0;
    case WM_DPICHANGED:
      // The window covers its monitor or its preview parent: only the scale
      // changes, not the window's place.
      host.dpi = HIWORD(wParam);
      return 0;
    case WM_POWERBROADCAST: {
      if (wParam != PBT_POWERSETTINGCHANGE) break;
      const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
      if (setting->PowerSetting == kConsoleDisplayState && setting->DataLength >= sizeof(DWORD)) {
        DWORD state = 0;
        std::memcpy(&state, setting->Data, sizeof state);
        host.displayOff = state == kDisplayOff;
      }
      return TRUE;
    }
    case WM_SETCURSOR:
      if (!fullScreen) break;
      SetCursor(nullptr);
      return TRUE;
    case WM_SYSCOMMAND:
      // The system must not start the screen saver again over itself.
      if (fullScreen && (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_DESTROY:
      KillTimer(window, kFrameTimerId);
      if (host.displayStateNotification != nullptr) UnregisterPowerSettingNotification(host.displayStateNotification);
      host.displayStateNotification = nullptr;
      if (host.sceneStarted && host.endScene != nullptr) host.endScene();
      DropContext(host.context);
      host.context = nullptr;
      ReleaseDC(window, host.deviceContext);
      host.deviceContext = nullptr;
      host.window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterHostClass() {
  WNDCLASSW windowClass{};
  // A window that OpenGL draws into keeps its device context for good.
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = HostWindowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The preview window fills its parent's client area. The parent is a window
// of another program, and Windows wants every window of a tree in one DPI
// awareness: the preview is made in its parent's (on Windows 10 1607 and
// later; before, a process had one awareness for all its windows).
HWND CreatePreviewWindow(HWND parent) {
  using DpiAwarenessContext = HANDLE;
  static const auto getWindowContext =
      User32Function<DpiAwarenessContext(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
  static const auto setThreadContext =
      User32Function<DpiAwarenessContext(WINAPI*)(DpiAwarenessContext)>("SetThreadDpiAwarenessContext");
  if (getWindowContext != nullptr && setThreadContext != nullptr) setThreadContext(getWindowContext(parent));
  RECT client{};
  GetClientRect(parent, &client);
  return CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                         client.right - client.left, client.bottom - client.top, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// The full-screen window covers the monitor it was given, else the primary
// monitor, which starts at the origin of the virtual screen.
HWND CreateHostWindow(const CommandLine& commandLine) {
  if (commandLine.mode == HostMode::Preview) return CreatePreviewWindow(commandLine.previewParent);
  const RECT monitor = commandLine.monitorGiven
                           ? commandLine.monitor
                           : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return CreateWindowExW(WS_EX_TOPMOST, kWindowClass, L"Velmora", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                         monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool MakeHostWindow(const CommandLine& commandLine, const HostConfig& config) {
  if (commandLine.mode == HostMode::Preview && !IsWindow(commandLine.previewParent)) {
    std::fprintf(stderr, "%s: there is no window %llu\n", kProgramName,
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(commandLine.previewParent)));
    return false;
  }
  if (!RegisterHostClass()) {
    std::fprintf(stderr, "%s: cannot register its window class (error %lu)\n", kProgramName, GetLastError());
    return false;
  }
  if (commandLine.mode == HostMode::FullScreen && !multisampleLookedFor) {
    multisampleLookedFor = true;
    ProbeMultisampleFormat(config);
  }
  const HWND window = CreateHostWindow(commandLine);
  if (window == nullptr) {
    std::fprintf(stderr, "%s: cannot make its window (error %lu)\n", kProgramName, GetLastError());
    return false;
  }
  host.window = window;
  host.dpi = WindowDpi(window);
  host.deviceContext = GetDC(window);
  FollowClientSize();
  if (!SetSceneFormat(host.deviceContext, config, host.multisample.multisampleFound) &&
      !(host.multisample.multisampleFound && SetSceneFormat(host.deviceContext, config, false))) {
    std::fprintf(stderr, "%s: no OpenGL pixel format with 8-bit RGBA channels and a depth buffer\n", kProgramName);
    DestroyWindow(window);
    return false;
  }
  if (!MakeContextCurrent(host.deviceContext, &host.context)) {
    std::fprintf(stderr, "%s: cannot draw into its window with OpenGL (error %lu)\n", kProgramName, GetLastError());
    DestroyWindow(window);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the other monitors

// The monitors other than the primary, in the virtual screen's pixels.
std::vector<RECT> OtherMonitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0) {
          reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

// Full screen covers every monitor with a process of its own, each with its
// own scene, as a screen-saver daemon runs one program per monitor on Linux:
// this process covers the primary monitor and starts a copy of itself for
// each other one, with the same arguments and that monitor's rectangle. The
// copies are in a job that ends them with this process, however it ends.
void StartMonitorCopies() {
  const std::vector<RECT> monitors = OtherMonitors();
  if (monitors.empty()) return;
  monitorCopiesJob = CreateJobObjectW(nullptr, nullptr);
  if (monitorCopiesJob != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(monitorCopiesJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::wstring program(32768, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  for (const RECT& monitor : monitors) {
    // The message loop waits on each copy and on its messages at once.
    if (monitorCopies.size() == MAXIMUM_WAIT_OBJECTS - 1) break;
    std::wstring commandLine = std::wstring(GetCommandLineW()) + L" /s:" + std::to_wstring(monitor.left) + L"," +
                               std::to_wstring(monitor.top) + L"," + std::to_wstring(monitor.right - monitor.left) +
                               L"," + std::to_wstring(monitor.bottom - monitor.top);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION copy{};
    // Suspended until it is in the job, so that it never runs outside it.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &copy)) {
      std::fprintf(stderr, "%s: cannot start a copy for the monitor at %ld,%ld (error %lu)\n", kProgramName,
                   monitor.left, monitor.top, GetLastError());
      continue;
    }
    if (monitorCopiesJob != nullptr) AssignProcessToJobObject(monitorCopiesJob, copy.hProcess);
    ResumeThread(copy.hThread);
    CloseHandle(copy.hThread);
    monitorCopies.push_back(copy.hProcess);
  }
}

void EndMonitorCopies() {
  for (HANDLE copy : monitorCopies) {
    TerminateProcess(copy, 0);
    CloseHandle(copy);
  }
  monitorCopies.clear();
  if (monitorCopiesJob != nullptr) CloseHandle(monitorCopiesJob);
  monitorCopiesJob = nullptr;
}

// Start-up reads the settings and loads the textures at high priority, as
// the scene expects, so that the first picture comes quickly; the frames
// then run at the priority the process was given.
void StartSceneAtHighPriority() {
  if (host.startScene == nullptr) return;
  const HANDLE process = GetCurrentProcess();
  const DWORD priority = GetPriorityClass(process);
  SetPriorityClass(process, HIGH_PRIORITY_CLASS);
  host.startScene();
  host.sceneStarted = true;
  if (priority != 0) SetPriorityClass(process, priority);
}

// One thread runs the window messages, the frame timer and the program's
// own timer, so no callback ever runs inside another. Over several monitors
// it also watches the copies: one that ended as asked (status 0) saw input
// over its monitor, which ends the screen saver on every monitor; one that
// could not run leaves its monitor to the desktop and the others run on. It
// looks at them before each message: when a frame takes longer than the
// frame timer's period, a timer message is always waiting.
void RunMessageLoop() {
  for (;;) {
    const DWORD copies = static_cast<DWORD>(monitorCopies.size());
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(copies, monitorCopies.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) return;
    if (woken < WAIT_OBJECT_0 + copies) {
      const auto ended = monitorCopies.begin() + (woken - WAIT_OBJECT_0);
      DWORD status = 1;
      GetExitCodeProcess(*ended, &status);
      CloseHandle(*ended);
      monitorCopies.erase(ended);
      if (status == 0) PostMessageW(host.window, WM_CLOSE, 0, 0);
      continue;
    }
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) continue;
    if (message.message == WM_QUIT) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void CALLBACK RunThreadTick(HWND, UINT, UINT_PTR, DWORD) {
  if (host.threadTick != nullptr) host.threadTick();
}

}  // namespace

// ---------------------------------------------------------------- platform/host/host.h

void SetHostProgram(const HostProgram& program) { hostProgram = program; }

void SetStartupCallback(SceneCallback startScene) { host.startScene = startScene; }

void SetContextEndCallback(SceneCallback endScene) { host.endScene = endScene; }

void SetFrameCallback(FrameCallback drawSceneFrame) { host.drawSceneFrame = drawSceneFrame; }

bool IsPreviewMode() { return host.mode == HostMode::Preview; }

void GetDrawingAreaSize(int* width, int* height) {
  *width = host.width;
  *height = host.height;
}

double GetDrawingAreaScale() {
  return std::clamp(static_cast<double>(host.dpi) / USER_DEFAULT_SCREEN_DPI, 1.0, MAX_DRAWING_AREA_SCALE);
}

// A thread timer: its ticks arrive as messages of this thread's loop, so they
// run on the thread of the GL context and between frame callbacks.
void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick) {
  host.threadTick = tick;
  threadTimer = SetTimer(nullptr, threadTimer, periodMilliseconds, RunThreadTick);
}

// ---------------------------------------------------------------- the program

int RunWin32Host(int argc, char** argv) {
  CommandLine commandLine;
  std::string complaint;
  if (!ParseCommandLine(argc, argv, &commandLine, &complaint)) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, complaint.c_str());
    return 2;
  }
  if (commandLine.mode == HostMode::ConfigurationDialog) {
    if (hostProgram.runConfigurationDialog != nullptr && hostProgram.runConfigurationDialog(&argc, &argv)) return 0;
    std::fprintf(stderr, "%s: cannot show the configuration dialog\n", kProgramName);
    return 1;
  }
  const MultisampleFormat multisample = host.multisample;
  host = Win32Host();
  host.multisample = multisample;
  host.mode = commandLine.mode;
  const HostConfig config = hostProgram.provideConfig != nullptr ? hostProgram.provideConfig() : HostConfig{};
  host.doubleBuffered = config.doubleBuffered;
  if (host.mode == HostMode::FullScreen) {
    GetCursorPos(&host.pointerStart);
    if (!commandLine.monitorGiven) StartMonitorCopies();
  }
  if (!MakeHostWindow(commandLine, config)) {
    EndMonitorCopies();
    return 1;
  }
  // Windows answers at once with the display's present state.
  host.displayStateNotification =
      RegisterPowerSettingNotification(host.window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
  StartSceneAtHighPriority();
  ApplyViewport();
  ShowWindow(host.window, SW_SHOW);
  UpdateWindow(host.window);
  if (host.mode == HostMode::FullScreen) {
    SetForegroundWindow(host.window);
    SetFocus(host.window);
  }
  RunMessageLoop();
  EndMonitorCopies();
  return 0;
}
