/*
 * Plays a serial line from scripted fields: reads drain incoming, writes add to accepted, and the
 * fake clock decides when a slow transmitter is ready again. A write that finds it busy takes 0
 * bytes, and WaitEvent moves the clock on so that a later one can get through. Once gone_after has
 * come down to 0, reads and writes return -1.
 */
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
  // A second close is not counted and does not restore the settings again.
  if (!open) return;
  ++closes;
  open = false;
  settings = saved_;
}

int FakeLineDevice::ReadSome(uint8_t* buf, size_t len) {
  reads.push_back(len);
  if (gone_after == 0) return -1;
  size_t n = 0;
  while (n < len && !incoming.empty()) {
    buf[n++] = incoming.front();
    incoming.pop_front();
  }
  return static_cast<int>(n);
}

int FakeLineDevice::WriteSome(const uint8_t* buf, size_t len) {
  if (gone_after == 0) return -1;
  if (!TransmitReady()) return 0;
  size_t n = ms_per_byte > 0 ? std::min<size_t>(len, 1) : len;
  if (take_at_most > 0) n = std::min(n, take_at_most);
  // With gone_after 3, a write of 5 bytes stores 3 and still returns -1, so accepted can hold more
  // than the driver was told.
  if (gone_after > 0 && n >= static_cast<size_t>(gone_after)) {
    accepted.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(gone_after));
    gone_after = 0;
    return -1;
  }
  if (gone_after > 0) gone_after -= static_cast<int>(n);
  accepted.append(reinterpret_cast<const char*>(buf), n);
  if (keeps_output) held += static_cast<int>(n);
  if (ms_per_byte > 0) ready_at_ = clock.ms + ms_per_byte;
  return static_cast<int>(n);
}

int FakeLineDevice::WriteRuns(ByteRun first, ByteRun second, bool more) {
  writes.push_back({std::string(reinterpret_cast<const char*>(first.data), first.len),
                    std::string(reinterpret_cast<const char*>(second.data), second.len), more});
  return WriteRunsInTurn(*this, first, second);
}

int FakeLineDevice::HeldOutput() { return held; }

bool FakeLineDevice::TransmitReady() { return ready && clock.ms >= ready_at_; }

void FakeLineDevice::WaitEvent(int timeout_ms) {
  ++waits;
  // At least 1, so a loop of zero-length waits still moves time on.
  int64_t step = std::max(timeout_ms, 1);
  // A slow transmitter wakes the wait when it can take the next byte.
  if (ready && ready_at_ > clock.ms) step = std::min(step, ready_at_ - clock.ms);
  clock.ms += step;
  if (on_wait) on_wait();
}

}  // namespace mossgate::testing
