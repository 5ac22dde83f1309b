// The serial driver: a receive and a transmit queue of 600 bytes between the
// door and the device that carries the caller's bytes, the caller's XOFF and
// Ctrl-K, the throttle of the sender and the carrier.
//
// There is no interrupt handler. What it would have done, taking every
// byte the device has received and feeding the transmitter while it can
// take one, runs from every call into the driver: sending, the test for a
// waiting byte, the pacing delays and the driver's own waits. Between those
// calls the door blocks in its wait for a key on WaitFd(), which the device
// makes readable when input arrives or when held output can move on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  bool SerialCharWaiting() override;
  uint8_t SerialReadChar() override;
  // False while no line is open and once a hang-up has been requested.
  bool CarrierPresent() override;
  bool IsOpen() const override { return device_ != nullptr; }
  // Keeps the line moving for ms milliseconds; at once without a carrier,
  // since then there is nothing to pace.
  void Delay(int ms) override;
  int WaitFd() const override { return device_ ? device_->Fd() : -1; }
  // The error number of the last device that would not open, or 0.
  int OpenError() const { return open_error_; }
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
    // REQUIRES: count > 0.
    uint8_t Take();
  };
  const Queue& receive_queue() const { return rx_; }
  const Queue& transmit_queue() const { return tx_; }
  bool paused() const { return paused_; }

 private:
  void Attach(std::unique_ptr<LineDevice> device);
  // What the interrupt handler would have done by now: every byte the
  // device holds through the receive step, then the transmit step for as
  // long as it sends.
  void Service();
  // The program side's poll: with output pending, one receive step and one
  // transmit step.
  void Poll();
  // False when the device had no byte.
  bool ReceiveStep();
  // True when a byte went to the device.
  bool TransmitStep();
  void Block(int timeout_ms);

  Devices devices_;
  Clock& clock_;
  std::unique_ptr<LineDevice> device_;
  Queue rx_, tx_;
  bool paused_ = false;
  bool busy_ = false;
  bool watching_ = false;  // the device was asked to wake the wait for output
  int open_error_ = 0;
  std::string open_failure_;
};

}  // namespace mossgate
