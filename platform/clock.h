// Clock and calendar seam, so tests can move time at will.
#pragma once

#include <cstdint>

namespace mossgate {

struct Date {
  int day = 1;    // 1 to 31
  int month = 1;  // 1 to 12
  int year = 1970;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
  // The minute field of the time of day, 0 to 59.
  virtual int Minute() = 0;
  // A finer part of the time of day, for seeding the random generator.
  virtual uint32_t Ticks() = 0;
  // Milliseconds from some fixed moment, never going back when the time
  // of day is set: for pacing and deadlines.
  virtual int64_t MonotonicMs() = 0;
  virtual void DelayMs(int ms) = 0;
};

}  // namespace mossgate
