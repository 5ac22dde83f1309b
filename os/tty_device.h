// A serial line on a Linux terminal device: a UART (/dev/ttyS0), a USB
// adapter (/dev/ttyUSB0) or the slave side of a pseudo-terminal.
//
// Open takes the device without making it the controlling terminal, in raw
// mode with the speed and data format the BBS set, and with the kernel's
// own flow control off, so every byte reaches the driver, which keeps the
// XOFF and Ctrl-K rules. DTR and RTS are raised. Close puts back the
// settings it found; DTR and RTS stay on.
//
// On a device without modem lines (a pseudo-terminal) clear-to-send is
// always on and the carrier lasts until the other side hangs up.
//
// A port with modem lines tells how much output the kernel still holds, so
// the driver keeps that within its limit and the caller's XOFF or Ctrl-K
// acts soon at any speed. A pseudo-terminal reports no such queue: what the
// door has written there is the other side's to read.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "os/output_gauge.h"
#include "os/terminal_input.h"
#include "platform/line_device.h"

namespace mossgate {

// The device of COM1 or COM2: what MOSSGATE_COM1 or MOSSGATE_COM2 names,
// else /dev/ttyS0 or /dev/ttyS1.
std::string TtyPathForPort(int port, const std::function<std::string(const std::string&)>& getenv);

class TtyDevice : public LineDevice {
 public:
  explicit TtyDevice(std::string path) : path_(std::move(path)) {}
  ~TtyDevice() override { Close(); }
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  int Open() override;
  void Close() override;
  int ReadSome(uint8_t* buf, size_t len) override;
  int WriteSome(const uint8_t* buf, size_t len) override;
  int WriteRuns(ByteRun first, ByteRun second, bool more) override;
  int HeldOutput() override { return gone_ ? -1 : gauge_.Held(); }
  // A port with modem lines sends at its speed; a pseudo-terminal has none.
  int BytesPerSecond() const override;
  int SegmentBytes() const override { return 0; }
  // The transmitter takes a byte now, within the driver's limit.
  bool TransmitReady();
  void DiscardOutput() override;
  bool ClearToSend() override;
  bool CarrierDetect() override;
  // The reads have just asked what arrived, which a hung-up line answers
  // with an error: only the modem lines are left to look at.
  bool CarrierAfterReads() override;
  // Readable when the line has input or has hung up, and, while the driver
  // holds output, when the transmitter can take the next byte. Once the
  // device has found the line gone it no longer wakes anybody, so a wait
  // that looks at it cannot spin.
  int Fd() const override { return epoll_; }
  void WaitEvent(int timeout_ms) override;
  void WakeWhenTransmitReady(bool want) override;

  std::string Name() const override { return path_; }
  const std::string& path() const { return path_; }
  bool has_modem_lines() const { return modem_lines_; }

 protected:
  // Read where the transmitter is looked at.
  void HeldLimitSet() override {}

 private:
  // The line is gone for good; returns -1 for the caller's convenience.
  int Gone();
  // The modem status bits, or -1 when they cannot be read.
  int ModemBits() const;
  // Does not wait for the bytes still on their way (TerminalInput).
  bool HungUp();
  // The carrier line where there are modem lines; on once the line is
  // known not to be hung up.
  bool ModemCarrier();
  void WatchOutput(bool on);
  void ArmTimer(int64_t ns);

  std::string path_;
  int fd_ = -1;
  int epoll_ = -1;
  int timer_ = -1;
  termios saved_{};
  bool modem_lines_ = false;
  bool gone_ = false;
  bool watching_output_ = false;  // fd_ is in epoll_ for output as well
  bool timer_armed_ = false;
  int64_t char_ns_ = 0;  // one character at the line's speed
  TerminalInput input_;
  OutputGauge gauge_;
};

}  // namespace mossgate
