// velmora-wallpaper's refresh loop: a picture at once, then one at every
// whole period of minutes, until it is told to stop. The clock and the
// waiting come from the caller, so that a test can drive the loop through
// hours without waiting for them.
#pragma once

#include <csignal>
#include <ctime>

struct RefreshClock {
  time_t (*now)();
  // Waits one second, or less when a signal comes.
  void (*waitASecond)();
};

// Calls refresh(now) at once, then again whenever the clock reaches the next
// whole multiple of `everyMinutes` minutes since the epoch (every 10: at :00,
// :10, :20 and so on, in any zone whose offset is whole hours), with the
// clock's time of that moment. *stop is looked at before each refresh and
// after each second's wait, so that the loop ends within a second of it
// being set. A clock that jumps (a machine waking from sleep) gets one
// picture at once, not one for each period missed; so does a clock set back
// before the moment of the picture shown.
//
// True once stopped. False, at once, when the first refresh fails without
// having been stopped: what it needs is missing, and it would fail every time. A later failure, a service
// restarting say, is left to the next period.
bool RunRefreshLoop(const RefreshClock& clock, int everyMinutes, bool (*refresh)(time_t moment),
                    const volatile sig_atomic_t* stop);
