// The wait for input over the console's and the serial line's descriptors.
#pragma once

#include "platform/console.h"
#include "platform/serial_port.h"

namespace mossgate {

class PollWait : public InputWait {
 public:
  // Both must outlive the wait; their descriptors are asked for anew on
  // every call, since the serial line may open or close in between.
  PollWait(LocalConsole& console, SerialPort& serial) : console_(console), serial_(serial) {}

  // Returns when a descriptor is readable, the timeout has passed or a
  // signal arrived. A descriptor that only reports hang-up or error (a
  // terminal or line that is gone) is left out for the rest of the wait,
  // so it cannot make the caller spin; with nothing to watch it sleeps.
  void WaitForInput(int timeout_ms) override;

 private:
  LocalConsole& console_;
  SerialPort& serial_;
};

}  // namespace mossgate
