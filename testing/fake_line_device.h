// A line device in memory for the serial driver's tests: the bytes the
// caller sends, the bytes the device took and in which calls, the modem
// lines, a transmitter that is ready, busy, as slow as a real line or
// holding what it took until the caller reads it, and the settings it held
// before the driver opened it. Time is the device's own clock, which the
// driver is given too: a wait moves it on and then runs a hook, so a test
// can make the caller act at a chosen moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "door/serial/serial_driver.h"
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
  bool ready = true;        // the transmitter takes bytes
  int ms_per_byte = 0;      // when above 0, ready again only this long after each byte
  int open_error = 0;       // what Open returns
  size_t take_at_most = 0;  // when above 0, the most one write takes
  // Output the line holds and has not delivered; with keeps_output what
  // the device takes is added here until the test delivers it.
  int held = 0;
  bool keeps_output = false;
  int bytes_per_second = 0;  // a speed of its own, as a serial port has
  int segment_bytes = 0;     // packets of a size of its own, as TCP has
  // When 0 or more, the line goes after this many more bytes are taken:
  // the write that reaches it, and every call after, finds it gone.
  int gone_after = -1;
  std::function<void()> on_wait;

  // Record.
  std::string accepted;  // bytes the driver handed to the device, in order
  struct Write {
    std::string first, second;  // the pieces offered
    bool more = false;
  };
  std::vector<Write> writes;  // every WriteRuns call
  std::vector<size_t> reads;  // the length asked for by every ReadSome
  int discards = 0;           // DiscardOutput calls
  int cts_looks = 0, carrier_looks = 0;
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
  int WriteRuns(ByteRun first, ByteRun second, bool more) override;
  int HeldOutput() override;
  int BytesPerSecond() const override { return bytes_per_second; }
  int SegmentBytes() const override { return segment_bytes; }
  bool TransmitReady();
  void DiscardOutput() override {
    ++discards;
    held = 0;
  }
  bool ClearToSend() override {
    ++cts_looks;
    return cts;
  }
  bool CarrierDetect() override {
    ++carrier_looks;
    return dcd && gone_after != 0;
  }
  bool CarrierAfterReads() override { return CarrierDetect(); }
  int Fd() const override { return -1; }
  std::string Name() const override { return "fake line"; }
  void WaitEvent(int timeout_ms) override;
  void WakeWhenTransmitReady(bool want) override { wake_wanted = want; }

  void Type(const std::string& bytes) {
    for (char c : bytes) incoming.push_back(static_cast<uint8_t>(c));
  }
  // The caller reads n of the bytes the line holds.
  void Deliver(int n) { held -= std::min(n, held); }

 protected:
  void HeldLimitSet() override {}

 private:
  std::string saved_;
  int64_t ready_at_ = 0;
};

// Ways a line holds the driver's output while the carrier stays.
struct OutputHold {
  const char* name;
  void (*hold)(FakeLineDevice&);
};
inline constexpr OutputHold kOutputHolds[] = {
    {"XOFF never resumed", [](FakeLineDevice& d) { d.incoming.push_back(SerialDriver::kXoff); }},
    {"clear-to-send off", [](FakeLineDevice& d) { d.cts = false; }},
    {"a caller who stops reading",
     [](FakeLineDevice& d) {
       d.keeps_output = true;
       d.held = SerialDriver::kHeldLimit;
     }},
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
  int WriteRuns(ByteRun first, ByteRun second, bool more) override {
    return d_.WriteRuns(first, second, more);
  }
  int HeldOutput() override { return d_.HeldOutput(); }
  int BytesPerSecond() const override { return d_.BytesPerSecond(); }
  int SegmentBytes() const override { return d_.SegmentBytes(); }
  void DiscardOutput() override { d_.DiscardOutput(); }
  bool ClearToSend() override { return d_.ClearToSend(); }
  bool CarrierDetect() override { return d_.CarrierDetect(); }
  bool CarrierAfterReads() override { return d_.CarrierAfterReads(); }
  int Fd() const override { return d_.Fd(); }
  std::string Name() const override { return d_.Name(); }
  void WaitEvent(int timeout_ms) override { d_.WaitEvent(timeout_ms); }
  void WakeWhenTransmitReady(bool want) override { d_.WakeWhenTransmitReady(want); }

 protected:
  void HeldLimitSet() override { d_.LimitHeldOutput(held_limit()); }

 private:
  LineDevice& d_;
};

}  // namespace mossgate::testing
