#include "door/serial/serial_driver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/hangup.h"

namespace mossgate {

void SerialDriver::Queue::Put(uint8_t b) {
  data[head] = b;
  head = head == kQueueSize ? 1 : head + 1;
  ++count;
}

uint8_t SerialDriver::Queue::Take() {
  uint8_t b = data[tail];
  tail = tail == kQueueSize ? 1 : tail + 1;
  --count;
  return b;
}

SerialDriver::SerialDriver(Devices devices, Clock& clock) : devices_(std::move(devices)), clock_(clock) {}

SerialDriver::~SerialDriver() {
  // A program that stops without SerialClose still leaves the device as it
  // found it; the device's own close does that without draining.
  if (device_) device_->Close();
}

void SerialDriver::SerialOpen(int port) {
  if (port != 1 && port != 2) return;
  if (device_ || !devices_.for_port) return;
  Attach(devices_.for_port(port));
}

void SerialDriver::SerialOpenInherited(int fd) {
  if (device_ || !devices_.for_inherited) return;
  Attach(devices_.for_inherited(fd));
}

void SerialDriver::Attach(std::unique_ptr<LineDevice> device) {
  paused_ = false;
  busy_ = false;
  watching_ = false;
  rx_.Clear();
  tx_.Clear();
  open_error_ = 0;
  open_failure_.clear();
  if (!device) {
    open_failure_ = "no device";
    return;
  }
  open_error_ = device->Open();
  if (open_error_ != 0) {
    std::string name = device->Name();
    open_failure_ = (name.empty() ? "" : name + ": ") + std::strerror(open_error_);
    return;
  }
  device_ = std::move(device);
  rx_.Clear();
}

void SerialDriver::SerialClose() {
  if (!device_) return;
  // The output still queued goes out while there is someone to get it.
  while (tx_.count > 0 && CarrierPresent()) {
    Service();
    if (tx_.count > 0) Block(kWaitSliceMs);
  }
  device_->WakeWhenTransmitReady(false);
  device_->Close();
  device_.reset();
  watching_ = false;
}

bool SerialDriver::ReceiveStep() {
  uint8_t b = 0;
  if (device_->ReadSome(&b, 1) != 1) return false;
  if (paused_) {
    // Any byte resumes output, XON or not, and is not passed on.
    paused_ = false;
    Poll();
  } else if (b == kXoff) {
    paused_ = true;
  } else if (b == kCtrlK) {
    tx_.Clear();
    // What the device already holds is pending output too.
    device_->DiscardOutput();
  } else if (b != kNoCarrier && rx_.count < kQueueSize) {
    rx_.Put(b);
  }
  return true;
}

bool SerialDriver::TransmitStep() {
  if (busy_) return false;
  busy_ = true;
  bool sent = false;
  if (device_->TransmitReady() && tx_.count > 0 && !paused_ && device_->ClearToSend()) {
    uint8_t b = tx_.data[tx_.tail];
    int n = device_->WriteSome(&b, 1);
    // A byte the device did not take stays first in the queue; a line that
    // is gone takes it with it.
    if (n != 0) tx_.Take();
    sent = n == 1;
  }
  busy_ = false;
  return sent;
}

void SerialDriver::Poll() {
  if (tx_.count == 0) return;
  ReceiveStep();
  TransmitStep();
}

void SerialDriver::Service() {
  if (!device_) return;
  while (ReceiveStep()) {
  }
  while (tx_.count > 0 && TransmitStep()) {
  }
  bool want = tx_.count > 0 && !paused_;
  if (want || watching_) device_->WakeWhenTransmitReady(want);
  watching_ = want;
}

void SerialDriver::Block(int timeout_ms) {
  if (device_) device_->WaitEvent(timeout_ms);
}

void SerialDriver::SerialSend(uint8_t ch) {
  if (!device_) return;
  Service();
  if (tx_.count > kThrottleStart) {
    // A caller who holds XOFF or a modem holding clear-to-send off keeps
    // the sender here; a line that is gone ends the wait.
    while (tx_.count > kThrottleResume && CarrierPresent()) {
      Block(kWaitSliceMs);
      Service();
    }
  }
  // Without a carrier a full queue has nowhere to go: the byte is lost.
  if (tx_.count < kQueueSize) tx_.Put(ch);
  Service();
}

bool SerialDriver::SerialCharWaiting() {
  Service();
  return rx_.count > 0;
}

uint8_t SerialDriver::SerialReadChar() {
  while (!SerialCharWaiting()) {
    if (!CarrierPresent()) {
      paused_ = false;
      if (device_) Poll();
      return kNoCarrier;
    }
    Block(kWaitSliceMs);
  }
  return rx_.Take();
}

bool SerialDriver::CarrierPresent() { return device_ && !HangupRequested() && device_->CarrierDetect(); }

void SerialDriver::Delay(int ms) {
  const int64_t end = clock_.MonotonicMs() + ms;
  for (;;) {
    Service();
    int64_t left = end - clock_.MonotonicMs();
    if (left <= 0 || !CarrierPresent()) return;
    Block(static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
  }
}

}  // namespace mossgate
