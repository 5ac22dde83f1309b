#include "app/linux_serial.h"

#include <memory>
#include <string>
#include <utility>

#include "door/serial/serial_driver.h"
#include "os/socket_device.h"
#include "os/stdio_device.h"
#include "os/tty_device.h"

namespace mossgate {

std::unique_ptr<SerialPort> MakeLinuxSerialPort(Clock& clock,
                                                std::function<std::string(const std::string&)> getenv) {
  SerialDriver::Devices devices;
  devices.for_port = [getenv = std::move(getenv)](int port) -> std::unique_ptr<LineDevice> {
    // MOSSGATE_COM1=stdio: the host runs the door on the caller's line.
    if (CallerOnStandardIo(port, getenv)) return std::make_unique<StdioDevice>();
    return std::make_unique<TtyDevice>(TtyPathForPort(port, getenv));
  };
  // DOOR32.SYS telnet: the socket the host handed over, or standard I/O.
  devices.for_inherited = [](int fd) -> std::unique_ptr<LineDevice> {
    if (IsSocketDescriptor(fd)) return std::make_unique<SocketDevice>(fd);
    return std::make_unique<StdioDevice>();
  };
  return std::make_unique<SerialDriver>(std::move(devices), clock);
}

}  // namespace mossgate
