// A line device in memory for the serial driver's tests: the bytes the
// caller sends, the bytes the device took, the modem lines, a transmitter
// that is ready, busy or as slow as a real line, and the settings it held
// before the driver opened it. Time is the device's own clock, which the
// driver is given too: a wait moves it on and then runs a hook, so a test
// can make the caller act at a chosen moment.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/line_device.h"
#include "testing/fakes.h"

namespace mossgate::testing {

class FakeLineDevice : public LineDevice {
 public:
  FakeLineDevice() { clock.ms = 0; }

  // Script.
  std::deque<uint8_t> incoming;  // received and not yet read by the driver
  bool cts = true;
  bool dcd = true;
  bool ready = true;    // the transmitter takes bytes
  int ms_per_byte = 0;  // when above 0, ready again only this long after each byte
  int open_error = 0;   // what Open returns
  std::function<void()> on_wait;

  // Record.
  std::string accepted;  // bytes the driver handed to the device, in order
  int discards = 0;      // DiscardOutput calls
  int opens = 0, closes = 0, waits = 0;
  bool open = false;
  bool dtr_rts = false;  // raised by Open; a close leaves them on
  bool wake_wanted = false;
  // The line's settings: what the BBS left, and what the device holds now.
  std::string settings = "2400 8N1 cooked";
  FakeClock clock;  // starts at 0

  int Open() override;
  void Close() override;
  int ReadSome(uint8_t* buf, size_t len) override;
  int WriteSome(const uint8_t* buf, size_t len) override;
  bool TransmitReady() override;
  void DiscardOutput() override { ++discards; }
  bool ClearToSend() override { return cts; }
  bool CarrierDetect() override { return dcd; }
  int Fd() const override { return -1; }
  void WaitEvent(int timeout_ms) override;
  void WakeWhenTransmitReady(bool want) override { wake_wanted = want; }

  void Type(const std::string& bytes) {
    for (char c : bytes) incoming.push_back(static_cast<uint8_t>(c));
  }

 private:
  std::string saved_;
  int64_t ready_at_ = 0;
};

// Hands a device that the test keeps to a driver that wants to own one, so
// the test can still look at it after the driver has closed and dropped it.
class BorrowedLineDevice : public LineDevice {
 public:
  explicit BorrowedLineDevice(LineDevice& device) : d_(device) {}
  int Open() override { return d_.Open(); }
  void Close() override { d_.Close(); }
  int ReadSome(uint8_t* buf, size_t len) override { return d_.ReadSome(buf, len); }
  int WriteSome(const uint8_t* buf, size_t len) override { return d_.WriteSome(buf, len); }
  bool TransmitReady() override { return d_.TransmitReady(); }
  void DiscardOutput() override { d_.DiscardOutput(); }
  bool ClearToSend() override { return d_.ClearToSend(); }
  bool CarrierDetect() override { return d_.CarrierDetect(); }
  int Fd() const override { return d_.Fd(); }
  void WaitEvent(int timeout_ms) override { d_.WaitEvent(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override { d_.WakeWhenTransmitReady(want); }

 private:
  LineDevice& d_;
};

}  // namespace mossgate::testing
