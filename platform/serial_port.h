// What the door layer needs from the caller's line: the driver's five
// operations and the carrier query. The driver (queues, flow control,
// carrier rules) sits behind this, apart from the device that carries the
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mossgate {

// Every call is pure virtual, so that a wrapper forwards each one or does
// not compile.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Only ports 1 and 2 open a line; any other number leaves it closed.
  virtual void SerialOpen(int port) = 0;
  // Opens the line a BBS host handed over as a descriptor (DOOR32.SYS
  // telnet): a socket when fd names one, otherwise standard input and
  // output. Where no such line exists it stays closed.
  virtual void SerialOpenInherited(int fd) = 0;
  virtual void SerialClose() = 0;
  // May wait while the transmit queue is full.
  virtual void SerialSend(uint8_t ch) = 0;
  // The bytes in order, exactly as a SerialSend of each would send them.
  virtual void SerialSendRun(std::string_view bytes) = 0;
  // How much output the door may gather before it hands it over. A port
  // whose carrier changes only in the passes its own calls make misses no
  // hang-up by a run of this size; one whose carrier may change at any
  // byte says 0, and takes each write as it comes.
  virtual size_t RunBytes() const = 0;
  virtual bool SerialCharWaiting() = 0;
  // The bytes received and not read yet, counted without looking at the
  // line again.
  virtual size_t SerialBytesHeld() const = 0;
  // The next received byte, or 227 when the carrier is gone.
  virtual uint8_t SerialReadChar() = 0;
  virtual bool CarrierPresent() = 0;
  // True once SerialOpen has opened a line.
  virtual bool IsOpen() const = 0;
  // A pacing delay; the driver keeps moving bytes while it lasts.
  virtual void Delay(int ms) = 0;
  // Run on every pass of SerialSend's wait for room, where the door's own
  // waits for a key do not run: it may end the session by throwing, and
  // says whether the door's limits still watch the wait. A wait no watch
  // vouches for, or one made from within the watch, gives up once the
  // line has taken nothing for a few seconds.
  virtual void SetWaitWatch(std::function<bool()> watch) = 0;
  // Descriptor that becomes readable when the line has input, or -1.
  virtual int WaitFd() const = 0;
  // Why the last SerialOpen of port 1 or 2 opened nothing, for the error
  // log; empty when it opened the line.
  virtual std::string OpenFailure() const = 0;
  // Its error number, or 0.
  [[nodiscard]] virtual int OpenError() const = 0;
};

}  // namespace mossgate
