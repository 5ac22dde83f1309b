// The caller on a socket the host handed over (DOOR32.SYS comm type 2),
// usually a telnet connection the host has already negotiated. Telnet
// commands are removed from what the caller sends, a telnet client's
// CR LF or CR NUL arrives as one CR, and a 255 in the output is doubled.
// The socket stays the host's: the door neither closes nor shuts it down,
// so the host can carry on with the call afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/descriptor_wait.h"
#include "os/telnet_filter.h"
#include "platform/line_device.h"

namespace mossgate {

// True when fd is an open socket.
bool IsSocketDescriptor(int fd);

class SocketDevice : public LineDevice {
 public:
  explicit SocketDevice(int fd) : fd_(fd) {}
  ~SocketDevice() override { Close(); }

  // ENOTSOCK (or EBADF) when the descriptor is no socket.
  int Open() override;
  // Sends what is left of the last write, waiting at most a second.
  void Close() override;
  int ReadSome(uint8_t* buf, size_t len) override;
  int WriteSome(const uint8_t* buf, size_t len) override;
  bool TransmitReady() override;
  bool ClearToSend() override { return true; }
  bool CarrierDetect() override;
  int Fd() const override { return wait_.Fd(); }
  std::string Name() const override { return "socket " + std::to_string(fd_); }
  void WaitEvent(int timeout_ms) override { wait_.Wait(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override { wait_.WatchOutput(want); }

 private:
  // Sends as much of the escaped bytes still held as the socket takes.
  bool Flush();
  int Gone() {
    gone_ = true;
    return -1;
  }

  int fd_;
  bool open_ = false;
  bool gone_ = false;
  TelnetFilter filter_;
  // Escaped output the socket has not taken yet; once accepted from the
  // driver a byte is on its way, like a byte in a UART's buffer.
  std::string unsent_;
  DescriptorWait wait_;
};

}  // namespace mossgate
