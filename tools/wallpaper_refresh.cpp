#include "tools/wallpaper_refresh.h"

namespace {

// The first whole multiple of `period` seconds after `moment`.
time_t NextRefresh(time_t moment, time_t period) { return (moment / period + 1) * period; }

}  // namespace

bool RunRefreshLoop(const RefreshClock& clock, int everyMinutes, bool (*refresh)(time_t moment),
                    const volatile sig_atomic_t* stop) {
  const time_t period = static_cast<time_t>(everyMinutes) * 60;
  if (*stop) return true;
  // A first picture cut short by the stop is no failure.
  if (!refresh(clock.now()) && !*stop) return false;
  // From the clock after the picture, which may have taken a while.
  time_t next = NextRefresh(clock.now(), period);
  while (!*stop) {
    const time_t now = clock.now();
    if (now < next) {
      clock.waitASecond();
      continue;
    }
    refresh(now);
    next = NextRefresh(clock.now(), period);
  }
  return true;
}
