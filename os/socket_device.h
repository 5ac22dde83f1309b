// The caller on a socket the host handed over (DOOR32.SYS comm type 2),
// usually a telnet connection the host has already negotiated. Telnet
// commands are removed from what the caller sends, a telnet client's
// CR LF or CR NUL arrives as one CR, and a 255 in the output is doubled.
// The socket stays the host's: the door neither closes nor shuts it down,
// so the host can carry on with the call afterwards.
//
// While the driver is in the middle of its output the device gathers what
// it is handed into pieces of kGatherBytes, on TCP of two of the path's
// segments, so a screen leaves in as few segments as from a plain sender
// even with TCP_NODELAY set, as hosts do, and the kernel hands each piece
// on as one (a link that forwards a frame at a time, as a user-space
// switch does, is not woken for every segment). What it gathered is still
// pending output that the caller's XOFF holds back and Ctrl-K throws away;
// only what the socket holds unsent goes on after an XOFF.
//
// On TCP the socket itself keeps the driver's limit: TCP_NOTSENT_LOWAT
// (put back at Close) makes it writable only while it holds less than the
// limit unsent, so the door is woken when the network has taken enough and
// asks nothing while it has sent nothing since its last look. A local
// socket tells how much it holds; with its send buffer at the least (put
// back at Close) it also wakes the door when the caller has taken nearly
// all of it (DescriptorWait).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/descriptor_wait.h"
#include "os/output_gauge.h"
#include "os/telnet_filter.h"
#include "platform/line_device.h"

namespace mossgate {

// True when fd is an open socket.
bool IsSocketDescriptor(int fd);
// The piece the device gathers on a TCP socket: two of the path's
// segments, each within bounds; 0 for any other descriptor.
int TcpGatherBytes(int fd);

class SocketDevice : public LineDevice {
 public:
  static constexpr size_t kGatherBytes = 1024;

  explicit SocketDevice(int fd) : fd_(fd) {}
  ~SocketDevice() override { Close(); }

  // ENOTSOCK (or EBADF) when the descriptor is no socket.
  int Open() override;
  // Sends what it gathered and what is left of the last write, waiting at
  // most a second.
  void Close() override;
  int ReadSome(uint8_t* buf, size_t len) override;
  // The piece gathered on TCP, once open; 0 on a local socket.
  int BytesPerSecond() const override { return 0; }
  int SegmentBytes() const override { return tcp_ ? static_cast<int>(gather_) : 0; }
  int WriteSome(const uint8_t* buf, size_t len) override;
  int WriteRuns(ByteRun first, ByteRun second, bool more) override;
  // What the device has not sent yet and what the socket has not sent (TCP)
  // or its reader not read (a local socket).
  int HeldOutput() override;
  // Forgets what the device gathered.
  void DiscardOutput() override { gathered_.clear(); }
  // The socket takes more: what the device held has gone to it.
  bool TransmitReady();
  bool ClearToSend() override { return true; }
  bool CarrierDetect() override;
  // A read that found nothing waiting found no end and no error either: a
  // closed or reset connection answers a read with them.
  bool CarrierAfterReads() override;
  int Fd() const override { return wait_.Fd(); }
  std::string Name() const override { return "socket " + std::to_string(fd_); }
  void WaitEvent(int timeout_ms) override { wait_.Wait(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override;

 protected:
  void HeldLimitSet() override;

 private:
  // TCP: what the kernel may still hold unsent, at most: looked at only
  // after a send since the last look.
  int KernelHeld();
  // Sends as much of the escaped bytes still held as the socket takes;
  // true when nothing is left.
  bool Flush();
  // Escapes what the device gathered and sends it.
  void Push();
  // Asks the wait to wake while the driver wants to send or the socket
  // would not take all the device holds.
  void Watch();
  int Gone() {
    gone_ = true;
    return -1;
  }

  int fd_;
  bool open_ = false;
  bool gone_ = false;
  TelnetFilter filter_;
  // What the driver handed over in the middle of its output, not escaped
  // yet.
  std::string gathered_;
  // Escaped output the socket has not taken yet: a byte here is on its way,
  // like a byte in a UART's buffer.
  std::string unsent_;
  bool blocked_ = false;  // the socket would not take all of unsent_
  bool drained_ = false;  // the last read found nothing waiting
  bool driver_wants_ = false;
  bool tcp_ = false;
  size_t gather_ = kGatherBytes;
  // TCP: the socket is writable while it holds less than this unsent.
  int writable_below_ = 0;
  // TCP: the most the kernel can hold unsent, as far as the device knows.
  int kernel_held_ = 0;
  DescriptorWait wait_;
  OutputGauge gauge_;
};

}  // namespace mossgate
