// A stand-in scene on the Win32 host, for win32_host_test: it paints the
// left half of its window red and the right half green, so that the test can
// see from outside where the frame lies, and writes what the host did to the
// file that VELMORA_PROBE_LOG names, one line per hook:
//   config
//   start current=<0|1> preview=<0|1> area=<w>x<h>
//   frame <n> area=<w>x<h> viewport=<x>,<y>,<w>,<h> ticks=<t>
//   fault <what>              a broken guarantee: a hook on another thread, a
//                             callback inside another, a frame before start
//   display off|on            with VELMORA_PROBE_DISPLAY_OFF=A,B: at tick A
//                             the probe tells its window, as the system does,
//                             that the display went off, and at tick B on
#include <windows.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/host/host.h"
#include "platform/win32/host_win32.h"

namespace {

std::FILE* logFile = nullptr;
DWORD hostThread = 0;
bool started = false;
bool insideCallback = false;
int frames = 0;
int ticks = 0;
int displayOffTick = -1, displayOnTick = -1;

void Log(const char* format, ...) {
  if (logFile == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(logFile, format, arguments);
  va_end(arguments);
  std::fputc('\n', logFile);
  std::fflush(logFile);
}

// Notes a hook's entry; false (with a fault logged) when it broke the
// guarantees of one thread and no nesting.
bool EnterCallback(const char* name) {
  if (GetCurrentThreadId() != hostThread) Log("fault %s on another thread", name);
  if (insideCallback) {
    Log("fault %s inside another callback", name);
    return false;
  }
  insideCallback = true;
  return true;
}

BOOL CALLBACK NoteHostWindow(HWND window, LPARAM found) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (!IsWindowVisible(window) || std::wcscmp(className, L"VelmoraScreenSaver") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// What the system sends a window registered for the display's state when it
// changes: GUID_CONSOLE_DISPLAY_STATE with 0 for off, 1 for on.
void SendDisplayState(DWORD state) {
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), NoteHostWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) {
    Log("fault no window to tell the display's state");
    return;
  }
  struct {
    POWERBROADCAST_SETTING setting;
    DWORD rest;
  } message{};
  message.setting.PowerSetting = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
  message.setting.DataLength = sizeof(DWORD);
  std::memcpy(message.setting.Data, &state, sizeof state);
  Log("display %s", state == 0 ? "off" : "on");
  SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&message.setting));
}

void StartProbeScene() {
  if (!EnterCallback("start")) return;
  int width = 0, height = 0;
  GetDrawingAreaSize(&width, &height);
  Log("start current=%d preview=%d area=%dx%d", wglGetCurrentContext() != nullptr, IsPreviewMode(), width, height);
  started = true;
  StartThreadTimer(32, [] {
    if (!EnterCallback("tick")) return;
    ++ticks;
    if (ticks == displayOffTick) SendDisplayState(0);
    if (ticks == displayOnTick) SendDisplayState(1);
    insideCallback = false;
  });
  insideCallback = false;
}

bool DrawProbeFrame() {
  if (!EnterCallback("frame")) return false;
  if (!started) Log("fault frame before start");
  int width = 0, height = 0;
  GetDrawingAreaSize(&width, &height);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  Log("frame %d area=%dx%d viewport=%d,%d,%d,%d ticks=%d", frames++, width, height, viewport[0], viewport[1],
      viewport[2], viewport[3], ticks);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(width / 2, 0, width - width / 2, height);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  insideCallback = false;
  return true;
}

HostConfig ProvideProbeConfig() {
  Log("config");
  SetStartupCallback(StartProbeScene);
  SetFrameCallback(DrawProbeFrame);
  return HostConfig{};
}

}  // namespace

int main(int argc, char** argv) {
  const char* logPath = std::getenv("VELMORA_PROBE_LOG");
  if (logPath != nullptr) logFile = std::fopen(logPath, "w");
  hostThread = GetCurrentThreadId();
  const char* displayOff = std::getenv("VELMORA_PROBE_DISPLAY_OFF");
  if (displayOff != nullptr) std::sscanf(displayOff, "%d,%d", &displayOffTick, &displayOnTick);
  SetHostProgram({ProvideProbeConfig, nullptr});
  return RunWin32Host(argc, argv);
}
