/*
 * Waits for input on the line, at most 2 ms a call; without a descriptor it only sleeps.
 */
#include "door/serial/line_device.h"

#include <poll.h>

#include <algorithm>

namespace mossgate {

namespace {
constexpr int kDefaultSliceMs = 2;
}

void LineDevice::WaitEvent(int timeout_ms) {
  pollfd p{Fd(), POLLIN, 0};
  poll(&p, p.fd >= 0 ? 1 : 0, std::clamp(timeout_ms, 0, kDefaultSliceMs));
}

}  // namespace mossgate
