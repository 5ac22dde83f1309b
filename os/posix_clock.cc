/*
 * Reads the system clocks: real time broken down to local time for the date, minute and ticks, and
 * monotonic time for measuring spans.
 */
#include "os/posix_clock.h"

#include <cerrno>
#include <ctime>

namespace mossgate {

namespace {

struct LocalNow {
  std::tm tm{};
  long nanoseconds = 0;
};

LocalNow Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now;
  localtime_r(&ts.tv_sec, &now.tm);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

}  // namespace

Date PosixClock::Today() {
  LocalNow now = Now();
  return Date{now.tm.tm_mday, now.tm.tm_mon + 1, now.tm.tm_year + 1900};
}

int PosixClock::Minute() { return Now().tm.tm_min; }

uint32_t PosixClock::Ticks() {
  LocalNow now = Now();
  uint32_t seconds = static_cast<uint32_t>(now.tm.tm_hour * 3600 + now.tm.tm_min * 60 + now.tm.tm_sec);
  // A hundredth is 10000000 ns, so 01:00:00.25 gives 3600 * 100 + 25 = 360025.
  return seconds * 100 + static_cast<uint32_t>(now.nanoseconds / 10000000);
}

int64_t PosixClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void PosixClock::DelayMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into left, so an interrupted sleep goes on from
  // there.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace mossgate
