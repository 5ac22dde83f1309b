// The clock seam over the system's local time.
#pragma once

#include "platform/clock.h"

namespace mossgate {

class PosixClock : public Clock {
 public:
  Date Today() override;
  int Minute() override;
  // Hundredths of a second since local midnight.
  uint32_t Ticks() override;
  // CLOCK_MONOTONIC.
  int64_t MonotonicMs() override;
  // Sleeps the whole delay; a signal does not cut it short.
  void DelayMs(int ms) override;
};

}  // namespace mossgate
