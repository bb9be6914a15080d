// A stand-in scene on the Win32 host, for win32_host_test: it paints the
// left half of its window red and the right half green, so that the test can
// see from outside where the frame lies, and writes what the host did to the
// file that VELMORA_PROBE_LOG names, one line per hook:
//   config
//   start current=<0|1> preview=<0|1> area=<w>x<h>
//   frame <n> area=<w>x<h> viewport=<x>,<y>,<w>,<h> ticks=<t>
//   fault <what>              a broken guarantee: a hook on another thread, a
//                             callback inside another, a frame before start
#include <windows.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/win32/host_win32.h"

namespace {

std::FILE* logFile = nullptr;
DWORD hostThread = 0;
bool started = false;
bool insideCallback = false;
int frames = 0;
int ticks = 0;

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

void StartProbeScene() {
  if (!EnterCallback("start")) return;
  int width = 0, height = 0;
  GetDrawingAreaSize(&width, &height);
  Log("start current=%d preview=%d area=%dx%d", wglGetCurrentContext() != nullptr, IsPreviewMode(), width, height);
  started = true;
  StartThreadTimer(32, [] {
    if (!EnterCallback("tick")) return;
    ++ticks;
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
  SetHostProgram({ProvideProbeConfig, nullptr});
  return RunWin32Host(argc, argv);
}
