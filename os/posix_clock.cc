/*
 * Gives the local date, minute and hundredths from one kept local time, which is worked out anew
 * when the second read through now_ changes. Intervals and sleeps bypass it.
 */
#include "os/posix_clock.h"

#include <cerrno>

namespace mossgate {

namespace {

timespec RealTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

}  // namespace

PosixClock::PosixClock(RealTime now) : now_(now != nullptr ? now : RealTimeNow) {}

const std::tm& PosixClock::Local(long& ns) {
  timespec ts = now_();
  ns = ts.tv_nsec;
  // second_ starts at 0, itself a real second, so known_ marks that nothing is kept yet.
  if (!known_ || ts.tv_sec != second_) {
    localtime_r(&ts.tv_sec, &local_);
    second_ = ts.tv_sec;
    known_ = true;
  }
  return local_;
}

Date PosixClock::Today() {
  long ns = 0;
  const std::tm& tm = Local(ns);
  return Date{tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

int PosixClock::Minute() {
  long ns = 0;
  return Local(ns).tm_min;
}

uint32_t PosixClock::Ticks() {
  long ns = 0;
  const std::tm& tm = Local(ns);
  uint32_t seconds = static_cast<uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  // At 01:00:00.25 this is 3600 * 100 + 25 = 360025.
  return seconds * 100 + static_cast<uint32_t>(ns / 10000000);
}

int64_t PosixClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void PosixClock::DelayMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep puts the unslept time back in left, so a retry sleeps just the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace mossgate
