#include "door/serial/serial_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/hangup.h"

namespace mossgate {

void SerialDriver::Queue::Put(uint8_t b) {
  data[head] = b;
  head = head == kQueueSize ? 1 : head + 1;
  ++count;
}

void SerialDriver::Queue::Put(std::string_view bytes) {
  // The door hands over whole runs: at most two copies, up to the end of
  // the array and on from its start.
  const size_t n = bytes.size();
  if (n == 0) return;
  const size_t first = std::min(n, static_cast<size_t>(kQueueSize + 1 - head));
  std::memcpy(&data[head], bytes.data(), first);
  std::memcpy(&data[1], bytes.data() + first, n - first);
  head = n - first > 0 ? 1 + static_cast<int>(n - first) : head + static_cast<int>(first);
  if (head > kQueueSize) head = 1;
  count += static_cast<int>(n);
}

uint8_t SerialDriver::Queue::Take() {
  uint8_t b = data[tail];
  tail = tail == kQueueSize ? 1 : tail + 1;
  --count;
  return b;
}

std::pair<ByteRun, ByteRun> SerialDriver::Queue::Oldest(int n) const {
  n = std::clamp(n, 0, count);
  int first = std::min(n, kQueueSize + 1 - tail);
  return {ByteRun{&data[tail], static_cast<size_t>(first)},
          ByteRun{&data[1], static_cast<size_t>(n - first)}};
}

void SerialDriver::Queue::Drop(int n) {
  tail = (tail - 1 + n) % kQueueSize + 1;
  count -= n;
}

SerialDriver::SerialDriver(Devices devices, Clock& clock) : devices_(std::move(devices)), clock_(clock) {}

SerialDriver::~SerialDriver() {
  // A program that stops without SerialClose still leaves the device as it
  // found it; what the line takes at once goes out first, without a wait.
  if (!device_) return;
  Service();
  device_->Close();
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
  held_limit_ = HeldLimitFor(device_->BytesPerSecond(), device_->SegmentBytes());
  device_->LimitHeldOutput(held_limit_);
  rx_.Clear();
  carrier_ = device_->CarrierDetect();
  held_ = device_->HeldOutput();
  line_busy_ = held_ != 0;
  eager_left_ = kEagerWrites;
  unlooked_ = 0;
  flowing_ = false;
  stuck_since_ = -1;
}

void SerialDriver::SerialClose() {
  if (!device_) return;
  // The output still queued goes out while there is someone to get it and
  // the line takes it. A caller who holds XOFF or stops reading, or a modem
  // holding clear-to-send off, loses the rest, what the device holds too.
  Service();
  while (tx_.count > 0 && CarrierPresent() && !Stalled()) {
    Block(kWaitSliceMs);
    Service();
  }
  if (Stalled()) device_->DiscardOutput();
  device_->WakeWhenTransmitReady(false);
  device_->Close();
  device_.reset();
  watching_ = false;
}

void SerialDriver::Receive(uint8_t b) {
  if (paused_) {
    // Any byte resumes output, XON or not, and is not passed on; the
    // transmit step of this pass restarts the output.
    paused_ = false;
  } else if (b == kXoff) {
    paused_ = true;
  } else if (b == kCtrlK) {
    tx_.Clear();
    // What the device already holds is pending output too.
    device_->DiscardOutput();
  } else if (b != kNoCarrier && rx_.count < kQueueSize) {
    rx_.Put(b);
  }
}

void SerialDriver::ReceiveStep() {
  // The batch beyond the room is what a full queue drops; in it the
  // caller's XOFF and Ctrl-K still act.
  uint8_t batch[kReadBatch];
  for (int left = kQueueSize - rx_.count + kReadBatch; left > 0;) {
    int want = std::min(left, kReadBatch);
    int n = device_->ReadSome(batch, static_cast<size_t>(want));
    for (int i = 0; i < n; ++i) Receive(batch[i]);
    if (n < want) return;
    left -= n;
  }
}

int SerialDriver::TransmitStep(bool more) {
  if (busy_) return 0;
  busy_ = true;
  // Held by the caller or the modem, a device keeps what it gathered too.
  bool allowed = !paused_ && device_->ClearToSend();
  int sent = 0;
  while (allowed) {
    ByteRun first, second;
    if (tx_.count > 0) {
      int room = tx_.count;
      if (held_ >= 0 && held_ > held_limit_ - room) {
        // What the line held at the last look may have gone out since.
        held_ = device_->HeldOutput();
        if (held_ >= 0) room = std::min(room, held_limit_ - held_);
      }
      std::tie(first, second) = tx_.Oldest(room);
    }
    size_t offered = first.len + second.len;
    // With nothing to hand over this still lets a device send what it
    // gathered, when the door is about to wait.
    if (offered == 0 && (more || sent > 0)) break;
    int n = device_->WriteRuns(first, second, more);
    if (n < 0) {
      // The line is gone and takes the rest of the queue with it.
      tx_.Clear();
      carrier_ = false;
      break;
    }
    n = std::min(n, tx_.count);
    tx_.Drop(n);
    if (n > 0) {
      sent += n;
      held_ = device_->HeldOutput();
    }
    // A device that took less than it was offered has no room for more.
    if (offered == 0 || static_cast<size_t>(n) < offered) break;
  }
  if (sent == 0 && line_busy_) held_ = device_->HeldOutput();
  // Held back, output gathers just the same.
  line_busy_ = held_ != 0 || !allowed;
  busy_ = false;
  return sent;
}

int SerialDriver::Service(bool more) {
  if (!device_) return 0;
  // A whole run in the middle of output that flows looks at what the
  // caller sent once per kHeldLimit bytes handed over, so XOFF and Ctrl-K
  // still act within about a screen; every other pass, and any after a
  // wait, looks at once.
  if (!more || !flowing_ || tx_.count < kRunBytes || unlooked_ >= kHeldLimit) {
    ReceiveStep();
    carrier_ = device_->CarrierAfterReads();
    unlooked_ = 0;
  }
  int sent = TransmitStep(more);
  unlooked_ += sent;
  flowing_ = sent > 0;
  if (sent > 0 || tx_.count == 0) {
    stuck_since_ = -1;
  } else if (stuck_since_ < 0) {
    stuck_since_ = clock_.MonotonicMs();
  }
  bool want = tx_.count > 0 && !paused_;
  if (want || watching_) device_->WakeWhenTransmitReady(want);
  watching_ = want;
  if (!more) eager_left_ = kEagerWrites;
  return sent;
}

void SerialDriver::Block(int timeout_ms) {
  flowing_ = false;
  if (device_) device_->WaitEvent(timeout_ms);
}

bool SerialDriver::Watched() {
  if (!watch_ || in_watch_) return false;
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(in_watch_);
  return watch_();
}

bool SerialDriver::Stalled() { return stuck_since_ >= 0 && clock_.MonotonicMs() - stuck_since_ >= kStallMs; }

void SerialDriver::Throttle() {
  // A caller who holds XOFF or stops reading, or a modem holding
  // clear-to-send off, keeps the sender here for as long as the door's
  // limits allow; a line that is gone ends the wait. The sender is in the
  // middle of its output: what a device gathers goes on gathering.
  Service(true);
  while (tx_.count > kThrottleResume && CarrierPresent()) {
    if (!Watched() && Stalled()) return;
    Block(kWaitSliceMs);
    Service(true);
  }
}

void SerialDriver::SerialSend(uint8_t ch) {
  char c = static_cast<char>(ch);
  SerialSendRun(std::string_view(&c, 1));
}

void SerialDriver::SerialSendRun(std::string_view bytes) {
  if (!device_) return;
  const char* next = bytes.data();
  const char* const end = next + bytes.size();
  while (next < end) {
    if (tx_.count > kThrottleStart) Throttle();
    // Below a run's worth, and with no eager write to make, a byte only
    // gathers, and nothing a pass could change happens until the run is
    // there: so many go in at once.
    ptrdiff_t n = 1;
    if ((line_busy_ || eager_left_ == 0) && tx_.count < kRunBytes)
      n = std::min(end - next, ptrdiff_t{kRunBytes - tx_.count});
    // Without a carrier, or on a line that stalled, a full queue has
    // nowhere to go: the byte is lost.
    if (tx_.count < kQueueSize) tx_.Put(std::string_view(next, static_cast<size_t>(n)));
    next += n;
    // Otherwise the byte gathers into a run.
    if (tx_.count >= kRunBytes) {
      Service(true);
    } else if (!line_busy_ && eager_left_ > 0 && Service(true) > 0) {
      --eager_left_;
    }
  }
}

bool SerialDriver::SerialCharWaiting() {
  // With a byte there the door goes on at once, and the output gathers on;
  // otherwise it is about to wait, and everything goes out.
  if (rx_.count > 0) return true;
  Service();
  return rx_.count > 0;
}

uint8_t SerialDriver::SerialReadChar() {
  while (!SerialCharWaiting()) {
    if (!CarrierPresent()) {
      paused_ = false;
      Service();
      return kNoCarrier;
    }
    Block(kWaitSliceMs);
  }
  return rx_.Take();
}

bool SerialDriver::CarrierPresent() { return device_ && !HangupRequested() && carrier_; }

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
