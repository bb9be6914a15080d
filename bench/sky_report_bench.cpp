// Cost of the sky report that the screen saver refreshes about eight times a
// second, and of its two expensive parts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "platform/system/system.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/astro/lunar_day.h"
#include "screensaver/astro/rise_set.h"

namespace {

constexpr ObserverLocation MOSCOW{55.75, 37.62};
constexpr double MOSCOW_ZONE_HOURS = 3;
constexpr time_t MOMENT = 1797328800;  // 2026-12-15T10:00:00Z

void UseMoscowZone() {
  setenv("TZ", "Europe/Moscow", 1);
  tzset();
}

// A report computed from nothing, as on the first frame.
void BM_SkyReportFirstCall(benchmark::State& state) {
  UseMoscowZone();
  const CalendarRecord now = UtcCalendarRecord(MOMENT);
  SkyReport report;
  for (auto _ : state) {
    ComputeSkyReportAt(report, now, MOSCOW_ZONE_HOURS, MOSCOW);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_SkyReportFirstCall)->Unit(benchmark::kMillisecond);

// The running screen saver's refresh: the process clock moves on a second at a
// time and the day's searches are reused.
void BM_SkyReportSteadyState(benchmark::State& state) {
  UseMoscowZone();
  observerLocation = MOSCOW;
  time_t moment = MOMENT;
  FixClock(moment);
  ComputeSkyReport();
  for (auto _ : state) {
    FixClock(++moment);
    ComputeSkyReport();
    benchmark::DoNotOptimize(skyReport);
  }
  ReleaseClock();
}
BENCHMARK(BM_SkyReportSteadyState)->Unit(benchmark::kMicrosecond);

// One day's rise and set search; the argument is the body code.
void BM_FindRiseSetForDay(benchmark::State& state) {
  UseMoscowZone();
  const char body = static_cast<char>(state.range(0));
  CalendarRecord day = UtcCalendarRecord(MOMENT);
  day.hour = -MOSCOW_ZONE_HOURS;
  day.minute = day.second = 0;
  double rise, set;
  for (auto _ : state) {
    FindRiseSetForDay(rise, set, day, body, false, MOSCOW);
    benchmark::DoNotOptimize(rise);
  }
  state.SetLabel(body == BODY_MOON ? "Moon" : "Sun");
}
BENCHMARK(BM_FindRiseSetForDay)->Arg(BODY_MOON)->Arg(BODY_SUN)->Unit(benchmark::kMicrosecond);

void BM_ComputeLunarDay(benchmark::State& state) {
  UseMoscowZone();
  const CalendarRecord now = UtcCalendarRecord(MOMENT);
  char text[LUNAR_DAY_TEXT_SIZE];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeLunarDay(now, MOSCOW_ZONE_HOURS, MOSCOW, text, sizeof text));
  }
}
BENCHMARK(BM_ComputeLunarDay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
