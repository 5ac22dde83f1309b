/*
 * Reads a terminal in one of two ways, chosen by Open from the descriptor's flags, and notes in
 * looked_ whether the line was found up.
 */
#include "os/terminal_input.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mossgate {

int TerminalInput::Arrived() const {
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) == 0) return n;
  return errno == EINTR ? 0 : -1;
}

void TerminalInput::Open(int fd) {
  fd_ = fd;
  looked_ = false;
  int flags = fcntl(fd, F_GETFL);
  at_once_ = flags >= 0 && (flags & O_NONBLOCK);
}

int TerminalInput::Read(uint8_t* buf, size_t len) {
  // A read of no bytes would return 0, which further down means a hang-up.
  if (len == 0) return 0;
  if (at_once_) {
    ssize_t n = read(fd_, buf, len);
    // EAGAIN shows the line is up just as a byte does.
    looked_ = n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    if (looked_) return n > 0 ? static_cast<int>(n) : 0;
    return -1;
  }
  int arrived = Arrived();
  looked_ = arrived >= 0;
  if (arrived <= 0) return arrived;
  // With 2 bytes arrived and room for 8, only 2 are asked for, so a blocking descriptor has them
  // ready.
  ssize_t n = read(fd_, buf, std::min(len, static_cast<size_t>(arrived)));
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  looked_ = false;
  return -1;  // a hung-up terminal reads 0 or EIO, an unplugged adapter EIO
}

}  // namespace mossgate
