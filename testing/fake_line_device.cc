#include "testing/fake_line_device.h"

#include <algorithm>

namespace mossgate::testing {

int FakeLineDevice::Open() {
  ++opens;
  if (open_error != 0) return open_error;
  open = true;
  saved_ = settings;
  settings = "raw";
  dtr_rts = true;
  return 0;
}

void FakeLineDevice::Close() {
  if (!open) return;
  ++closes;
  open = false;
  settings = saved_;
}

int FakeLineDevice::ReadSome(uint8_t* buf, size_t len) {
  size_t n = 0;
  while (n < len && !incoming.empty()) {
    buf[n++] = incoming.front();
    incoming.pop_front();
  }
  return static_cast<int>(n);
}

int FakeLineDevice::WriteSome(const uint8_t* buf, size_t len) {
  if (!TransmitReady()) return 0;
  size_t n = ms_per_byte > 0 ? std::min<size_t>(len, 1) : len;
  accepted.append(reinterpret_cast<const char*>(buf), n);
  if (ms_per_byte > 0) ready_at_ = clock.ms + ms_per_byte;
  return static_cast<int>(n);
}

bool FakeLineDevice::TransmitReady() { return ready && clock.ms >= ready_at_; }

void FakeLineDevice::WaitEvent(int timeout_ms) {
  ++waits;
  int64_t step = std::max(timeout_ms, 1);
  // A slow transmitter wakes the wait when it can take the next byte.
  if (ready && ready_at_ > clock.ms) step = std::min(step, ready_at_ - clock.ms);
  clock.ms += step;
  if (on_wait) on_wait();
}

}  // namespace mossgate::testing
