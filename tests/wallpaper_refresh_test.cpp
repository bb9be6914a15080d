// velmora-wallpaper's refresh loop driven by a clock of the test's own: the
// moments it makes pictures at, and how it ends.
#include <gtest/gtest.h>

#include <vector>

#include "platform/system/system.h"
#include "tools/wallpaper_refresh.h"

namespace {

// The test's clock: a second's wait moves it on a second, and a jump (a
// machine waking from sleep) at a moment moves it further.
struct FakeClock {
  time_t now = 0;
  time_t jumpAt = -1, jumpBy = 0;
  time_t stopAt = -1;  // the stop flag is set at this moment, as a signal would
  int waits = 0;
  // What the refresh does: how long it takes, and which call fails.
  time_t refreshTakes = 0;
  int failingCall = -1;
  int stopAfterCalls = -1;
  std::vector<time_t> refreshed;
  volatile sig_atomic_t stop = 0;
};
FakeClock fake;

time_t FakeNow() { return fake.now; }

void FakeWait() {
  ++fake.waits;
  ++fake.now;
  if (fake.now == fake.jumpAt) {
    fake.now += fake.jumpBy;
    fake.jumpAt = -1;  // once: a clock set back passes the moment again
  }
  if (fake.stopAt >= 0 && fake.now >= fake.stopAt) fake.stop = 1;
}

bool FakeRefresh(time_t moment) {
  const int call = static_cast<int>(fake.refreshed.size());
  fake.refreshed.push_back(moment);
  fake.now += fake.refreshTakes;
  if (static_cast<int>(fake.refreshed.size()) == fake.stopAfterCalls) fake.stop = 1;
  return call != fake.failingCall;
}

time_t At(const char* utc) {
  time_t moment = 0;
  EXPECT_TRUE(ParseUtcTimestamp(utc, &moment)) << utc;
  return moment;
}

class RefreshLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeClock(); }
  static bool Run(int everyMinutes) { return RunRefreshLoop({FakeNow, FakeWait}, everyMinutes, FakeRefresh, &fake.stop); }
};

TEST_F(RefreshLoopTest, PicturesAtOnceThenOnEachWholePeriod) {
  struct Case {
    const char* start;
    int every;
    time_t refreshTakes;
    std::vector<const char*> expected;
  };
  const Case cases[] = {
      {"2026-06-21T10:03:27Z", 10, 0,
       {"2026-06-21T10:03:27Z", "2026-06-21T10:10:00Z", "2026-06-21T10:20:00Z", "2026-06-21T10:30:00Z"}},
      // A picture that takes long still leaves the next on the period.
      {"2026-06-21T10:09:58Z", 10, 5,
       {"2026-06-21T10:09:58Z", "2026-06-21T10:20:00Z", "2026-06-21T10:30:00Z", "2026-06-21T10:40:00Z"}},
      {"2026-06-21T10:00:00Z", 1, 0,
       {"2026-06-21T10:00:00Z", "2026-06-21T10:01:00Z", "2026-06-21T10:02:00Z", "2026-06-21T10:03:00Z"}},
      {"2026-06-21T23:59:59Z", 1440, 0,
       {"2026-06-21T23:59:59Z", "2026-06-22T00:00:00Z", "2026-06-23T00:00:00Z", "2026-06-24T00:00:00Z"}},
  };
  for (const Case& c : cases) {
    fake = FakeClock();
    fake.now = At(c.start);
    fake.refreshTakes = c.refreshTakes;
    fake.stopAfterCalls = 4;
    EXPECT_TRUE(Run(c.every)) << c.start;
    std::vector<time_t> expected;
    for (const char* moment : c.expected) expected.push_back(At(moment));
    EXPECT_EQ(fake.refreshed, expected) << c.start << " every " << c.every;
  }
}

// The flag is looked at after every second's wait: a signal during the wait
// ends the loop within a second, with no picture after it.
TEST_F(RefreshLoopTest, StopsWithinASecondOfTheFlag) {
  fake.now = At("2026-06-21T10:03:27Z");
  fake.stopAt = At("2026-06-21T10:15:30Z");
  EXPECT_TRUE(Run(10));
  EXPECT_EQ(fake.refreshed, (std::vector<time_t>{At("2026-06-21T10:03:27Z"), At("2026-06-21T10:10:00Z")}));
  EXPECT_EQ(fake.now, fake.stopAt);

  fake = FakeClock();
  fake.stop = 1;  // before the loop even starts
  EXPECT_TRUE(Run(10));
  EXPECT_TRUE(fake.refreshed.empty());
}

// A machine waking from sleep, and a clock set back by hours (a wrong zone
// mended): one picture at once, then the periods of the new time.
TEST_F(RefreshLoopTest, AClockThatJumpsGetsOnePictureAtOnce) {
  struct Case {
    const char* what;
    time_t jumpBy;
    std::vector<const char*> expected;
  };
  const Case cases[] = {
      {"asleep until 13:05:17", 3 * 3600 + 17, {"2026-06-21T10:03:27Z", "2026-06-21T13:05:17Z", "2026-06-21T13:10:00Z"}},
      {"set back to 07:05:00", -3 * 3600, {"2026-06-21T10:03:27Z", "2026-06-21T07:05:00Z", "2026-06-21T07:10:00Z"}},
      {"set back a minute", -60, {"2026-06-21T10:03:27Z", "2026-06-21T10:10:00Z", "2026-06-21T10:20:00Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = FakeClock();
    fake.now = At("2026-06-21T10:03:27Z");
    fake.jumpAt = At("2026-06-21T10:05:00Z");
    fake.jumpBy = c.jumpBy;
    fake.stopAfterCalls = 3;
    EXPECT_TRUE(Run(10));
    std::vector<time_t> expected;
    for (const char* moment : c.expected) expected.push_back(At(moment));
    EXPECT_EQ(fake.refreshed, expected);
  }
}

TEST_F(RefreshLoopTest, AFirstFailureEndsTheLoopALaterOneDoesNot) {
  fake.now = At("2026-06-21T10:03:27Z");
  fake.failingCall = 0;
  EXPECT_FALSE(Run(10));
  EXPECT_EQ(fake.refreshed.size(), 1u);
  EXPECT_EQ(fake.waits, 0);

  // Cut short by the stop: the picture's process ended with the signal.
  fake = FakeClock();
  fake.failingCall = 0;
  fake.stopAfterCalls = 1;
  EXPECT_TRUE(Run(10));

  fake = FakeClock();
  fake.now = At("2026-06-21T10:03:27Z");
  fake.failingCall = 1;
  fake.stopAfterCalls = 3;
  EXPECT_TRUE(Run(10));
  EXPECT_EQ(fake.refreshed.back(), At("2026-06-21T10:20:00Z"));
}

}  // namespace
