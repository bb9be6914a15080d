// What the Linux hosts share: the hooks of platform/host/host.h, kept once
// for whichever host runs, so that one program can hold both; the frame
// timer and the program's own timer, which their poll loops run between the
// window system's events; and SIGTERM and SIGINT, which end a loop between
// callbacks.
#pragma once

#include <chrono>

#include "platform/host/host.h"

using HostClock = std::chrono::steady_clock;

// What every Linux host gives the scene alike.
inline constexpr std::chrono::milliseconds FRAME_PERIOD{32};
inline constexpr int TEST_WINDOW_WIDTH = 1024;
inline constexpr int TEST_WINDOW_HEIGHT = 576;
// Showing a window under the pointer can report motion although nobody
// moved it, and a resting hand jitters: full screen ends only on a movement
// larger than this, in pixels along either axis, from where the pointer was
// first seen.
inline constexpr int POINTER_MOVEMENT_THRESHOLD = 5;

struct RepeatingTimer {
  bool running = false;
  HostClock::duration period{};
  HostClock::time_point due{};
};

struct HostTimers {
  // 32 ms after the previous frame was done.
  RepeatingTimer frame;
  // The program's own (StartThreadTimer).
  RepeatingTimer thread;
  TimerTick threadTick = nullptr;
};

// What the program registered through platform/host/host.h and what the
// running host tells the scene through it, one for the process.
struct HostHooks {
  HostProgram program;
  SceneCallback startScene = nullptr;
  FrameCallback drawSceneFrame = nullptr;
  SceneCallback endScene = nullptr;
  HostTimers timers;
  bool preview = false;
  // The drawing area in pixels, kept current by the host, and the desktop's
  // scale there (1 to MAX_DRAWING_AREA_SCALE).
  int width = 0;
  int height = 0;
  double scale = 1;
};

extern HostHooks hostHooks;

// The configuration mode, the same under either host: the program's dialog
// until it is closed (0), or 1 with the reason on stderr under `programName`.
int RunConfigurationMode(const char* programName, int argc, char** argv);

// A timer whose first tick is one period from now.
RepeatingTimer StartedTimer(HostClock::duration period);

// Runs what is due: the program's timer, then the frame timer, which calls
// `drawFrame` when `mayDraw` (the window is on screen) and is due again a
// whole period after the frame is done, as a screen-saver hack sleeps its
// delay after each frame: a renderer slower than the period (software GL)
// then leaves the machine room to breathe instead of drawing flat out.
void RunDueTimers(HostTimers* timers, bool mayDraw, void (*drawFrame)());

// Milliseconds until the next timer that has something to do (the frame
// timer only when `mayDraw`), rounded up so that the loop never wakes just
// before it; -1 (wait for events alone) when none has.
int MillisecondsToNextTimer(const HostTimers& timers, bool mayDraw);

// SIGTERM and SIGINT, as a screen-saver daemon stops its programs: until
// the loop runs (LoopRunning), they end the process on the spot, since
// set-up, the scene's start among it, may take longer than the second a
// daemon waits, and nothing made so far needs tidying; after, they make
// EndingSignalDescriptor readable, for the loop's poll to wake and end
// between callbacks. False when they cannot be caught.
bool CatchEndingSignals();
void LoopRunning();
int EndingSignalDescriptor();
