/*
 * Sleeps in poll on at most two descriptors against a monotonic deadline fixed on entry, so that
 * dropping a dead descriptor and polling again does not lengthen the wait.
 */
#include "os/poll_wait.h"

#include <poll.h>

#include "os/posix_clock.h"

namespace mossgate {

void PollWait::WaitForInput(int timeout_ms) {
  if (timeout_ms < 0) timeout_ms = 0;
  pollfd fds[2];
  nfds_t n = 0;
  for (int fd : {console_.InputFd(), serial_.WaitFd()}) {
    if (fd >= 0 && (n == 0 || fds[0].fd != fd)) fds[n++] = pollfd{fd, POLLIN, 0};
  }
  PosixClock clock;
  const int64_t deadline = clock.MonotonicMs() + timeout_ms;
  for (;;) {
    int64_t left = deadline - clock.MonotonicMs();
    if (left < 0) left = 0;
    int ready = ::poll(n > 0 ? fds : nullptr, n, static_cast<int>(left));
    if (ready <= 0) return;  // timeout, or a signal to look at
    nfds_t kept = 0;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents & POLLIN) return;
      // Only quiet entries are kept; kept never passes i, so the array is compacted in place.
      if (fds[i].revents == 0) fds[kept++] = fds[i];
    }
    n = kept;
    if (left == 0) return;
  }
}

}  // namespace mossgate
