// The serial driver: a receive and a transmit queue of 600 bytes between the
// door and the device that carries the caller's bytes, the caller's XOFF and
// Ctrl-K, the throttle of the sender and the carrier.
//
// There is no interrupt handler. What it would have done, taking every
// byte the device has received and feeding the transmitter while it can
// take more, runs as a pass from the calls into the driver: the test for a
// waiting byte, the pacing delays, the driver's own waits, and sending. A
// pass reads what the device has received in batches, no more than the
// receive queue has room for and one batch besides, so a caller who sends
// without pause cannot keep the door in one pass (while whole runs of
// output flow, once per kHeldLimit bytes handed over); and it hands the device
// as much of the queue as it can take in one write, so a screen leaves in
// a few runs rather than a byte at a time: after the first few writes since
// the door last waited, or while the line still holds earlier output, sent
// bytes gather in the queue until kRunBytes of them wait or the door waits.
// Between those calls the door blocks in its wait for a key on WaitFd(),
// which the device makes readable when input arrives or when held output
// can move on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/line_device.h"
#include "platform/serial_port.h"

namespace mossgate {

class SerialDriver : public SerialPort {
 public:
  static constexpr int kQueueSize = 600;
  // The sender waits once more than kThrottleStart bytes are pending, until
  // no more than kThrottleResume are.
  static constexpr int kThrottleStart = 510;
  static constexpr int kThrottleResume = 100;
  static constexpr uint8_t kXoff = 19;
  static constexpr uint8_t kCtrlK = 11;
  // Never stored as received data: SerialReadChar returns it when the
  // carrier is gone.
  static constexpr uint8_t kNoCarrier = 227;
  // Longest single block of the driver's waits, so the carrier and a
  // hang-up request are looked at again.
  static constexpr int kWaitSliceMs = 50;
  // Gathered bytes that make a run worth handing over.
  static constexpr int kRunBytes = kThrottleStart;
  // Writes that go at once, a byte or two each, while the line holds
  // nothing since the door last waited: an echo or a short prompt. A caller
  // who takes every byte the moment it is written would otherwise get a
  // whole screen a byte at a time.
  static constexpr int kEagerWrites = 4;
  // Received bytes taken from the device in one read.
  static constexpr int kReadBatch = 256;
  // A wait for the line to take output that the door's watch does not
  // vouch for gives up once the line has taken nothing for this long; so
  // does the drain of SerialClose.
  static constexpr int kStallMs = 3000;
  // The most output the device and the system may hold beyond the queue,
  // where the line can tell, so that the caller's XOFF and Ctrl-K act
  // within about a screen; on a line with a speed of its own no more than
  // it carries in a tenth of a second, and never less than kMinHeld; on a
  // line of packets one piece of them more, so that whole ones can go.
  static constexpr int kHeldLimit = 1024;
  static constexpr int kMinHeld = 16;
  // The most a device may hold: by the rules above, for its speed
  // (BytesPerSecond) and its packets (SegmentBytes).
  static int HeldLimitFor(int bytes_per_second, int segment_bytes) {
    return bytes_per_second > 0 ? std::clamp(bytes_per_second / 10, kMinHeld, kHeldLimit)
                                : kHeldLimit + segment_bytes;
  }

  struct Devices {
    // The device for port 1 or 2; null when there is none.
    std::function<std::unique_ptr<LineDevice>(int port)> for_port;
    // The device for a descriptor a host handed over; unset or null: none.
    std::function<std::unique_ptr<LineDevice>(int fd)> for_inherited;
  };

  // The clock, which must outlive the driver, times the pacing delays.
  SerialDriver(Devices devices, Clock& clock);
  ~SerialDriver() override;

  void SerialOpen(int port) override;
  void SerialOpenInherited(int fd) override;
  void SerialClose() override;
  void SerialSend(uint8_t ch) override;
  // Copies what only gathers into the queue in one go; every throttle
  // wait and every pass comes where a SerialSend of each byte has it.
  void SerialSendRun(std::string_view bytes) override;
  // As much as the line may hold, and at least what gathers into a run
  // here anyway: the writes for such a run follow one another with no
  // wait between them, as a plain writer's do, which costs the system
  // less than writes spread out between the door's own work.
  size_t RunBytes() const override { return static_cast<size_t>(std::max(kRunBytes, held_limit_)); }
  bool SerialCharWaiting() override;
  size_t SerialBytesHeld() const override { return static_cast<size_t>(rx_.count); }
  uint8_t SerialReadChar() override;
  // False while no line is open and once a hang-up has been requested;
  // otherwise the carrier as the last pass found it.
  bool CarrierPresent() override;
  bool IsOpen() const override { return device_ != nullptr; }
  // Keeps the line moving for ms milliseconds; at once without a carrier,
  // since then there is nothing to pace.
  void Delay(int ms) override;
  void SetWaitWatch(std::function<bool()> watch) override { watch_ = std::move(watch); }
  int WaitFd() const override { return device_ ? device_->Fd() : -1; }
  // The error number of the last device that would not open, or 0.
  int OpenError() const override { return open_error_; }
  std::string OpenFailure() const override { return open_failure_; }

  // A queue of kQueueSize bytes with 1-based indices: head is the next slot
  // to fill, tail the next to take.
  struct Queue {
    uint8_t data[kQueueSize + 1] = {};
    int head = 1;
    int tail = 1;
    int count = 0;

    void Clear() { head = tail = 1, count = 0; }
    // REQUIRES: count < kQueueSize.
    void Put(uint8_t b);
    // REQUIRES: count + bytes.size() <= kQueueSize.
    void Put(std::string_view bytes);
    // REQUIRES: count > 0.
    uint8_t Take();
    // Up to n of the oldest bytes as they lie in the array: from the tail,
    // and from index 1 on when they wrap.
    std::pair<ByteRun, ByteRun> Oldest(int n) const;
    // Forgets the n oldest bytes. REQUIRES: n <= count.
    void Drop(int n);
  };
  const Queue& receive_queue() const { return rx_; }
  const Queue& transmit_queue() const { return tx_; }
  bool paused() const { return paused_; }

 private:
  void Attach(std::unique_ptr<LineDevice> device);
  // What the interrupt handler would have done by now: every byte the
  // device holds through the receive step, the carrier, then one transmit
  // step. more: the door is in the middle of its output (see WriteRuns).
  // Returns the bytes handed over.
  int Service(bool more = false);
  // Reads in batches until the device has no more or the pass has read
  // the room in the queue and one batch beyond, and applies the XOFF,
  // resume, Ctrl-K, 227 and queue-room rules to each byte in order.
  void ReceiveStep();
  void Receive(uint8_t b);
  // Hands the device as much of the queue as it can take now; the bytes it
  // took.
  int TransmitStep(bool more);
  void Block(int timeout_ms);
  // The sender's wait while more than kThrottleStart bytes are pending:
  // until no more than kThrottleResume are, the line is gone, or a wait
  // nobody watches stalls.
  void Throttle();
  // Runs the door's watch, unless it is running already; whether it
  // vouches for the wait.
  bool Watched();
  // Output has waited kStallMs or longer without the line taking a byte.
  bool Stalled();

  Devices devices_;
  Clock& clock_;
  std::unique_ptr<LineDevice> device_;
  Queue rx_, tx_;
  bool paused_ = false;
  bool busy_ = false;
  bool carrier_ = false;    // as the last pass found it
  bool line_busy_ = false;  // the device still held output after the last pass
  int eager_left_ = kEagerWrites;
  // Bytes handed over since the last look at what the caller sent, and
  // whether the last pass handed over any with no wait since.
  int unlooked_ = 0;
  bool flowing_ = false;
  int held_ = 0;  // what it held then; -1 where it cannot tell
  int held_limit_ = kHeldLimit;
  bool watching_ = false;  // the device was asked to wake the wait for output
  std::function<bool()> watch_;
  bool in_watch_ = false;
  // When the line last took nothing from a queue that held output; -1
  // while it takes bytes or nothing waits.
  int64_t stuck_since_ = -1;
  int open_error_ = 0;
  std::string open_failure_;
};

}  // namespace mossgate
