#include "os/stdio_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/terminal_signals.h"
#include "platform/hangup.h"

namespace mossgate {

namespace {

// A terminal takes a few hundred bytes whenever it reports room, so a
// write of this size does not block.
constexpr size_t kWriteChunk = 256;

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

bool CallerOnStandardIo(int port, const std::function<std::string(const std::string&)>& getenv) {
  return (port == 1 || port == 2) && getenv && getenv("MOSSGATE_COM" + std::to_string(port)) == "stdio";
}

bool StdioDevice::MakeRaw(int fd, SavedMode& saved) {
  if (!isatty(fd) || tcgetattr(fd, &saved.mode) != 0) return false;
  termios raw = saved.mode;
  // The line's speed and format (c_cflag) are the host's and stay.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Now, not after a drain: what the caller typed ahead is kept.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  saved.fd = fd;
  return true;
}

int StdioDevice::Open() {
  if (open_) return 0;
  if (fcntl(in_, F_GETFL) < 0 || fcntl(out_, F_GETFL) < 0) return errno;
  in_socket_ = IsSocket(in_);
  out_socket_ = IsSocket(out_);
  gone_ = false;
  // A fatal signal puts the caller's terminal back as well.
  if (MakeRaw(in_, saved_in_)) SaveTerminalState(in_);
  if (!(saved_in_.fd >= 0 && isatty(out_) && SameTerminal(in_, out_))) MakeRaw(out_, saved_out_);
  wait_.Open(in_, out_);
  open_ = true;
  return 0;
}

void StdioDevice::Close() {
  if (!open_) return;
  open_ = false;
  wait_.Close();
  if (saved_in_.fd >= 0) ForgetTerminalState();
  for (SavedMode* s : {&saved_out_, &saved_in_}) {
    if (s->fd >= 0) tcsetattr(s->fd, TCSANOW, &s->mode);
    s->fd = -1;
  }
}

int StdioDevice::ReadSome(uint8_t* buf, size_t len) {
  if (gone_ || !open_) return -1;
  if (len == 0) return 0;
  pollfd p{in_, POLLIN, 0};
  int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : Gone();
  if (r == 0) return 0;
  if (p.revents & POLLIN) {
    ssize_t n = in_socket_ ? recv(in_, buf, len, MSG_DONTWAIT) : read(in_, buf, len);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return Gone();  // end of file, or an error such as EIO from a closed terminal
  }
  return Gone();  // hang-up or error without data
}

int StdioDevice::WriteSome(const uint8_t* buf, size_t len) {
  if (gone_ || !open_) return -1;
  if (len == 0) return 0;
  pollfd p{out_, POLLOUT, 0};
  int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : Gone();
  if (r == 0) return 0;
  if (!(p.revents & POLLOUT)) return Gone();
  size_t n = std::min(len, kWriteChunk);
  ssize_t w = out_socket_ ? send(out_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : write(out_, buf, n);
  if (w >= 0) return static_cast<int>(w);
  if (errno == EAGAIN || errno == EINTR) return 0;
  return Gone();
}

bool StdioDevice::TransmitReady() {
  if (gone_ || !open_) return false;
  pollfd p{out_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool StdioDevice::CarrierDetect() {
  if (gone_ || !open_ || HangupRequested()) return false;
  // A hang-up shows on the descriptor before a read sees it. A pipe that
  // reports it with data still to read keeps the line until that is read.
  pollfd p{in_, POLLIN, 0};
  if (poll(&p, 1, 0) == 1) {
    if ((p.revents & (POLLERR | POLLNVAL)) || ((p.revents & POLLHUP) && !(p.revents & POLLIN))) gone_ = true;
  }
  return !gone_;
}

}  // namespace mossgate
