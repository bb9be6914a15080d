#include "tools/wallpaper_refresh.h"

namespace {

// The first whole multiple of `period` seconds after `moment`.
time_t NextRefresh(time_t moment, time_t period) { return (moment / period + 1) * period; }

}  // namespace

bool RunRefreshLoop(const RefreshClock& clock, int everyMinutes, bool (*refresh)(time_t moment),
                    const volatile sig_atomic_t* stop) {
  const time_t period = static_cast<time_t>(everyMinutes) * 60;
  if (*stop) return true;
  time_t shown = clock.now();
  // A first picture cut short by the stop is no failure.
  if (!refresh(shown) && !*stop) return false;
  // From the clock after the picture, which may have taken a while.
  time_t next = NextRefresh(clock.now(), period);
  while (!*stop) {
    const time_t now = clock.now();
    // A clock set back before the moment shown makes that picture one of the
    // future, and the next whole period may be hours away: one at once.
    if (now < next && now >= shown) {
      clock.waitASecond();
      continue;
    }
    shown = now;
    refresh(now);
    next = NextRefresh(clock.now(), period);
  }
  return true;
}
