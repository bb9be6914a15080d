// What the Linux hosts' poll loops share: the frame timer and the program's
// own timer, run between the window system's events, and SIGTERM and SIGINT,
// which end a loop between callbacks.
#pragma once

#include <chrono>

#include "platform/host/host.h"

using HostClock = std::chrono::steady_clock;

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
