// The caller on the door's standard input and output, as hosts that run a
// door on a pseudo-terminal (or a pipe) hand it over. While the door runs
// a terminal is raw: no echo, no line editing, no signals from keys and no
// flow control by the kernel, so every byte reaches the driver, which keeps
// its own XOFF and Ctrl-K rules. The carrier lasts until end of file, an
// I/O error, a hang-up on the descriptor, or SIGHUP.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/descriptor_wait.h"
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
  bool TransmitReady() override;
  bool ClearToSend() override { return true; }
  bool CarrierDetect() override;
  int Fd() const override { return wait_.Fd(); }
  std::string Name() const override { return "standard input and output"; }
  void WaitEvent(int timeout_ms) override { wait_.Wait(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override { wait_.WatchOutput(want); }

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

  int in_, out_;
  bool in_socket_ = false, out_socket_ = false;
  bool open_ = false;
  bool gone_ = false;
  SavedMode saved_in_, saved_out_;
  DescriptorWait wait_;
};

}  // namespace mossgate
