#include "os/output_gauge.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>

namespace mossgate {

void OutputGauge::Open(int fd) {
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

int OutputGauge::Held() const {
  int n = 0;
  if (request_ == 0 || ioctl(fd_, request_, &n) != 0) return -1;
  return n;
}

}  // namespace mossgate
