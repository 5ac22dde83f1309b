#include "os/posix_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace mossgate {
namespace {

TEST(PosixClock, AgreesWithTheLocalCalendarAndTime) {
  PosixClock clock;
  time_t t = time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  Date d = clock.Today();
  uint32_t ticks = clock.Ticks();
  int minute = clock.Minute();
  // Read twice around a minute change the two may differ by one.
  if (tm.tm_sec >= 59) GTEST_SKIP() << "too close to a minute change";
  EXPECT_EQ(d.day, tm.tm_mday);
  EXPECT_EQ(d.month, tm.tm_mon + 1);
  EXPECT_EQ(d.year, tm.tm_year + 1900);
  EXPECT_EQ(minute, tm.tm_min);
  // A minute is 6000 ticks and an hour 360000: 13:45 is 4950000 ticks, which gives 825 % 60 = 45
  // and 13.
  EXPECT_EQ(ticks / 6000 % 60, static_cast<uint32_t>(tm.tm_min));
  EXPECT_EQ(ticks / 360000, static_cast<uint32_t>(tm.tm_hour));
}

// The time of day the clock under test reads.
timespec g_now{};
timespec FixedNow() { return g_now; }

TEST(PosixClock, EverySecondAskedForGetsItsOwnLocalTime) {
  PosixClock clock(FixedNow);
  const time_t start = time(nullptr);
  // The same second twice, the next ones, a step back of an hour and of a
  // day (the system clock was set), then forward again past them.
  const time_t seconds[] = {start,         start,         start + 1,  start + 61,  start - 3600,
                            start - 86400, start - 86400, start + 61, start + 3599};
  long ns = 0;
  for (time_t t : seconds) {
    SCOPED_TRACE(static_cast<long long>(t - start));
    ns = (ns + 370000000) % 1000000000;
    g_now = timespec{t, ns};
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(clock.Minute(), tm.tm_min);
    Date d = clock.Today();
    EXPECT_EQ(d.day, tm.tm_mday);
    EXPECT_EQ(d.month, tm.tm_mon + 1);
    EXPECT_EQ(d.year, tm.tm_year + 1900);
    uint32_t ticks =
        static_cast<uint32_t>((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 100 + ns / 10000000);
    EXPECT_EQ(clock.Ticks(), ticks);
  }
}

TEST(PosixClock, TicksMoveInHundredthsAndDelayWaitsItsTime) {
  PosixClock clock;
  auto start = std::chrono::steady_clock::now();
  int64_t monotonic = clock.MonotonicMs();
  uint32_t before = clock.Ticks();
  clock.DelayMs(120);
  uint32_t after = clock.Ticks();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(120));
  EXPECT_GE(clock.MonotonicMs() - monotonic, 120);
  if (after > before) {  // not across midnight
    // 120 ms is 12 ticks; one less is accepted, and up to a full second for a slow machine.
    EXPECT_GE(after - before, 11u);
    EXPECT_LE(after - before, 100u);
  }
  // Zero and negative delays have nothing to sleep and must simply come back.
  clock.DelayMs(0);
  clock.DelayMs(-5);
}

}  // namespace
}  // namespace mossgate
