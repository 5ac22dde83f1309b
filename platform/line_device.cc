/*
 * Sends a wrapped queue's two pieces in order through single writes.
 */
#include "platform/line_device.h"

namespace mossgate {

int WriteRunsInTurn(LineDevice& device, ByteRun first, ByteRun second) {
  int n = first.len > 0 ? device.WriteSome(first.data, first.len) : 0;
  // If 2 of 3 bytes go, 2 is returned and second waits, so nothing overtakes.
  if (n < 0 || static_cast<size_t>(n) < first.len || second.len == 0) return n;
  int m = device.WriteSome(second.data, second.len);
  return m < 0 ? -1 : n + m;
}

}  // namespace mossgate
