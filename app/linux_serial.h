// The caller's line on Linux: the serial driver over a terminal device
// (COM1 /dev/ttyS0, COM2 /dev/ttyS1, or the device MOSSGATE_COM1/2 names).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace mossgate {

class Clock;

std::unique_ptr<SerialPort> MakeLinuxSerialPort(Clock& clock,
                                                std::function<std::string(const std::string&)> getenv);

}  // namespace mossgate
