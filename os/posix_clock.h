// The clock seam over the system's local time.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace mossgate {

class PosixClock : public Clock {
 public:
  // Where the time of day comes from: CLOCK_REALTIME, unless a test gives
  // another.
  using RealTime = timespec (*)();
  explicit PosixClock(RealTime now = nullptr);

  Date Today() override;
  int Minute() override;
  // Hundredths of a second since local midnight.
  uint32_t Ticks() override;
  // CLOCK_MONOTONIC.
  int64_t MonotonicMs() override;
  // Sleeps the whole delay; a signal does not cut it short.
  void DelayMs(int ms) override;

 private:
  // The local time of now; the nanoseconds of the second through ns.
  const std::tm& Local(long& ns);

  RealTime now_;
  // The door asks many times a second, and turning a second into local
  // time is the dear part: the last second's answer is kept (so one clock
  // serves one thread). Any other second, earlier ones included, is turned
  // anew.
  bool known_ = false;
  time_t second_ = 0;
  std::tm local_{};
};

}  // namespace mossgate
