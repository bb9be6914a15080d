/*
 * Holds the one hostHooks record of the process, which carries the program's callbacks to the
 * running host and the drawing area's size and scale back to the scene, and supplies the parts of
 * a poll loop. MillisecondsToNextTimer gives the time a loop may sleep, EndingSignalDescriptor is
 * polled beside the window system, and RunDueTimers then does the work that has come due.
 * CatchEndingSignals makes the pipe and so belongs before LoopRunning, after which a signal is
 * only passed on through that pipe.
 */
#include "platform/host/host_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

int signalPipe[2] = {-1, -1};
// A handler may interrupt any instruction, and this is the type the language lets it share with
// ordinary code.
volatile sig_atomic_t loopRunning = 0;

void EndOnSignal(int) {
  // _exit may be called from a signal handler, where exit may not: it runs no atexit handlers or
  // static destructors.
  if (!loopRunning) _exit(0);
  // The interrupted code may be about to read errno from a call of its own, so write must not
  // leave a trace there.
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

bool TimerDue(const RepeatingTimer& timer, HostClock::time_point now) { return timer.running && timer.due <= now; }

}  // namespace

HostHooks hostHooks;

int RunConfigurationMode(const char* programName, int argc, char** argv) {
  if (hostHooks.program.runConfigurationDialog == nullptr) {
    std::fprintf(stderr, "%s: has no configuration dialog\n", programName);
    return 1;
  }
  return hostHooks.program.runConfigurationDialog(&argc, &argv) ? 0 : 1;
}

// ---------------------------------------------------------------- platform/host/host.h

void SetHostProgram(const HostProgram& program) { hostHooks.program = program; }

void SetStartupCallback(SceneCallback startScene) { hostHooks.startScene = startScene; }

void SetContextEndCallback(SceneCallback endScene) { hostHooks.endScene = endScene; }

void SetFrameCallback(FrameCallback drawSceneFrame) { hostHooks.drawSceneFrame = drawSceneFrame; }

bool IsPreviewMode() { return hostHooks.preview; }

void GetDrawingAreaSize(int* width, int* height) {
  *width = hostHooks.width;
  *height = hostHooks.height;
}

double GetDrawingAreaScale() { return hostHooks.scale; }

void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick) {
  hostHooks.timers.threadTick = tick;
  hostHooks.timers.thread = StartedTimer(std::chrono::milliseconds(periodMilliseconds));
}

// ---------------------------------------------------------------- the loops

RepeatingTimer StartedTimer(HostClock::duration period) { return {true, period, HostClock::now() + period}; }

void RunDueTimers(HostTimers* timers, bool mayDraw, void (*drawFrame)()) {
  const HostClock::time_point now = HostClock::now();
  if (TimerDue(timers->thread, now)) {
    // A timer that fell behind (a slow frame, a suspended machine) skips the
    // ticks it missed rather than running them in a burst.
    timers->thread.due += timers->thread.period;
    // With a period of 100 ms and a tick due at 1000, running at 1040 makes the next one due at
    // 1100, on the old grid. Running at 1250 finds 1100 already past and starts a new grid at
    // 1350.
    if (timers->thread.due <= now) timers->thread.due = now + timers->thread.period;
    // The due time is set before the call, so a tick that calls StartThreadTimer keeps the new
    // timer it started.
    timers->threadTick();
  }
  if (TimerDue(timers->frame, now)) {
    if (mayDraw) drawFrame();
    // The clock is read again because drawing took time: a frame begun at 0 that takes 20 ms is
    // followed by one due at 52, not 32.
    timers->frame.due = HostClock::now() + timers->frame.period;
  }
}

int MillisecondsToNextTimer(const HostTimers& timers, bool mayDraw) {
  bool any = false;
  HostClock::time_point next{};
  if (timers.thread.running) {
    next = timers.thread.due;
    any = true;
  }
  if (timers.frame.running && mayDraw) {
    next = any ? std::min(next, timers.frame.due) : timers.frame.due;
    any = true;
  }
  if (!any) return -1;
  const HostClock::time_point now = HostClock::now();
  if (next <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

bool CatchEndingSignals() {
  // Without O_NONBLOCK a full pipe would block the handler, and with it the thread it interrupted.
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action{};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

void LoopRunning() { loopRunning = 1; }

int EndingSignalDescriptor() { return signalPipe[0]; }
