// The caller on the door's standard input and output, as hosts that run a
// door on a pseudo-terminal (or a pipe) hand it over. While the door runs
// a terminal is raw: no echo, no line editing, no signals from keys and no
// flow control by the kernel, so every byte reaches the driver, which keeps
// its own XOFF and Ctrl-K rules. The carrier lasts until end of file, an
// I/O error, a hang-up on the descriptor, or SIGHUP.
//
// The host's descriptors may block, and their flags are the host's too, so
// a pipe or a terminal is opened once more for the door alone, without
// blocking; a socket is used with MSG_DONTWAIT. Where neither works the
// device looks with poll before each read and write. A terminal's input is
// read as TerminalInput reads it, never waiting for a key, and those
// reads find a hang-up for the carrier check after them. A pipe
// the door writes to is cut to one page while the door runs, a local
// socket's send buffer to its least and a TCP socket's unsent mark to the
// driver's limit, so that they wake the door when the caller has taken
// what they held.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/descriptor_wait.h"
#include "os/output_gauge.h"
#include "os/terminal_input.h"
#include "platform/line_device.h"

namespace mossgate {

// True when MOSSGATE_COM1 (port 1) or MOSSGATE_COM2 (port 2) is "stdio".
bool CallerOnStandardIo(int port, const std::function<std::string(const std::string&)>& getenv);

class StdioDevice : public LineDevice {
 public:
  // The descriptors are borrowed: they belong to the host and stay open.
  explicit StdioDevice(int in_fd = 0, int out_fd = 1) : in_(in_fd), out_(out_fd) {}
  ~StdioDevice() override { Close(); }

  int Open() override;
  void Close() override;
  int ReadSome(uint8_t* buf, size_t len) override;
  int WriteSome(const uint8_t* buf, size_t len) override;
  int WriteRuns(ByteRun first, ByteRun second, bool more) override;
  int HeldOutput() override { return gauge_.Held(); }
  int BytesPerSecond() const override { return 0; }
  int SegmentBytes() const override { return 0; }
  void DiscardOutput() override;
  bool ClearToSend() override { return true; }
  bool CarrierDetect() override;
  bool CarrierAfterReads() override;
  int Fd() const override { return wait_.Fd(); }
  std::string Name() const override { return "standard input and output"; }
  void WaitEvent(int timeout_ms) override { wait_.Wait(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override {
    wait_.WakeForOutput(want, want ? gauge_.Held() : -1, held_limit());
  }

 protected:
  // Read at every wake-up request, and told to a TCP socket.
  void HeldLimitSet() override;

 private:
  struct SavedMode {
    int fd = -1;
    termios mode{};
  };
  // Makes a terminal raw and remembers how it was.
  bool MakeRaw(int fd, SavedMode& saved);
  int Gone() {
    gone_ = true;
    return -1;
  }

  // 1 when fd can take or give bytes now, 0 when not, -1 when the line is
  // gone: for a descriptor that may block.
  int LookFirst(int fd, short events);

  int in_, out_;
  // The door's own descriptors that never block, or -1.
  int own_in_ = -1, own_out_ = -1;
  bool in_socket_ = false, out_socket_ = false;
  bool in_terminal_ = false, out_terminal_ = false;
  bool open_ = false;
  bool gone_ = false;
  SavedMode saved_in_, saved_out_;
  TerminalInput input_;  // in_terminal_
  DescriptorWait wait_;
  OutputGauge gauge_;
};

}  // namespace mossgate
