#include "os/output_gauge.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace mossgate {

void OutputGauge::Open(int fd) {
  Restore();
  fd_ = fd;
  request_ = 0;
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  int n = 0;
  if (S_ISFIFO(st.st_mode)) {
    request_ = FIONREAD;
  } else if (S_ISSOCK(st.st_mode)) {
    int protocol = 0;
    socklen_t len = sizeof protocol;
    bool tcp = getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &len) == 0 && protocol == IPPROTO_TCP;
    // What TCP has sent is the network's, as a byte on a modem's wire is:
    // only what it has not sent yet can still be held back.
    request_ = tcp ? SIOCOUTQNSD : SIOCOUTQ;
  } else if (S_ISCHR(st.st_mode) && ioctl(fd, TIOCMGET, &n) == 0) {
    request_ = TIOCOUTQ;  // a port with modem lines: a UART's queue
  }
  if (request_ != 0 && ioctl(fd, request_, &n) != 0) request_ = 0;
}

bool OutputGauge::TellWhenTaken(int limit) {
  Restore();
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  if (S_ISFIFO(st.st_mode)) {
    int was = fcntl(fd_, F_GETPIPE_SZ);
    // Refused while the pipe holds more than a page (EBUSY).
    if (was <= 0 || fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(sysconf(_SC_PAGESIZE))) < 0) return false;
    saved_pipe_bytes_ = was;
    return true;
  }
  if (request_ == SIOCOUTQNSD) {
    // Writable while twice what it holds unsent is below the mark.
    int was = -1;
    socklen_t len = sizeof was;
    if (limit <= 0 || limit > (1 << 20) || getsockopt(fd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &was, &len) != 0)
      return false;
    int mark = 2 * limit;
    if (setsockopt(fd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &mark, sizeof mark) != 0) return false;
    saved_mark_ = was;
    return true;
  }
  int domain = 0;
  socklen_t len = sizeof domain;
  if (!S_ISSOCK(st.st_mode) || getsockopt(fd_, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 ||
      domain != AF_UNIX)
    return false;
  int was = 0;
  len = sizeof was;
  if (getsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &was, &len) != 0) return false;
  // The kernel raises it to its least; a local socket is writable while a
  // quarter of it is free.
  int least = 1;
  if (setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &least, sizeof least) != 0) return false;
  saved_send_buffer_ = was;
  return true;
}

void OutputGauge::Restore() {
  if (saved_pipe_bytes_ > 0) fcntl(fd_, F_SETPIPE_SZ, saved_pipe_bytes_);
  // The kernel doubles what it is given, and reports the doubled size.
  int half = saved_send_buffer_ / 2;
  if (saved_send_buffer_ > 0) setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &half, sizeof half);
  if (saved_mark_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &saved_mark_, sizeof saved_mark_);
  saved_pipe_bytes_ = saved_send_buffer_ = saved_mark_ = -1;
}

int OutputGauge::Held() const {
  int n = 0;
  if (request_ == 0 || ioctl(fd_, request_, &n) != 0) return -1;
  return n;
}

}  // namespace mossgate
