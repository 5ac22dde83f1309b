#include "os/stdio_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/terminal_signals.h"
#include "platform/hangup.h"

namespace mossgate {

namespace {

// A descriptor that may block takes this much whenever it reports room
// (a terminal takes a few hundred bytes, a pipe a page), so a write of
// this size does not block.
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

// The pipe or terminal fd stands for, opened anew for the door alone and
// without blocking; -1 for anything else (a file would start again at its
// beginning) and where it cannot be opened.
int OpenOwn(int fd, int mode) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return -1;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  out_terminal_ = isatty(out_);
  in_terminal_ = !in_socket_ && isatty(in_);
  gone_ = false;
  // A fatal signal puts the caller's terminal back as well.
  if (MakeRaw(in_, saved_in_)) SaveTerminalState(in_);
  if (!(saved_in_.fd >= 0 && out_terminal_ && SameTerminal(in_, out_))) MakeRaw(out_, saved_out_);
  if (!in_socket_) own_in_ = OpenOwn(in_, O_RDONLY);
  if (!out_socket_) own_out_ = OpenOwn(out_, O_WRONLY);
  input_.Open(own_in_ >= 0 ? own_in_ : in_);
  wait_.Open(in_, out_);
  gauge_.Open(out_);
  open_ = true;
  HeldLimitSet();
  return 0;
}

void StdioDevice::Close() {
  if (!open_) return;
  open_ = false;
  wait_.Close();
  gauge_.Restore();
  for (int* own : {&own_in_, &own_out_}) {
    if (*own >= 0) close(*own);
    *own = -1;
  }
  if (saved_in_.fd >= 0) ForgetTerminalState();
  for (SavedMode* s : {&saved_out_, &saved_in_}) {
    if (s->fd >= 0) tcsetattr(s->fd, TCSANOW, &s->mode);
    s->fd = -1;
  }
}

void StdioDevice::HeldLimitSet() {
  // Where the door may write without looking first, the line is made to
  // say when the caller has taken what it held.
  if (open_ && (own_out_ >= 0 || out_socket_)) wait_.OutputTellsWhenTaken(gauge_.TellWhenTaken(held_limit()));
}

int StdioDevice::LookFirst(int fd, short events) {
  pollfd p{fd, events, 0};
  int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : Gone();
  if (r == 0) return 0;
  return (p.revents & events) ? 1 : Gone();  // hang-up or error without data
}

int StdioDevice::ReadSome(uint8_t* buf, size_t len) {
  if (gone_ || !open_) return -1;
  if (len == 0) return 0;
  if (in_terminal_) {
    int n = input_.Read(buf, len);
    return n < 0 ? Gone() : n;
  }
  ssize_t n;
  if (in_socket_) {
    n = recv(in_, buf, len, MSG_DONTWAIT);
  } else if (own_in_ >= 0) {
    n = read(own_in_, buf, len);
  } else {
    int r = LookFirst(in_, POLLIN);
    if (r <= 0) return r;
    n = read(in_, buf, len);
  }
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return Gone();  // end of file, or an error such as EIO from a closed terminal
}

int StdioDevice::WriteSome(const uint8_t* buf, size_t len) { return WriteRuns({buf, len}, {}, false); }

int StdioDevice::WriteRuns(ByteRun first, ByteRun second, bool) {
  if (gone_ || !open_) return -1;
  iovec iov[2] = {{const_cast<uint8_t*>(first.data), first.len},
                  {const_cast<uint8_t*>(second.data), second.len}};
  int pieces = second.len > 0 ? 2 : 1;
  if (first.len + second.len == 0) return 0;
  ssize_t w;
  if (out_socket_) {
    msghdr m{};
    m.msg_iov = iov;
    m.msg_iovlen = static_cast<size_t>(pieces);
    w = sendmsg(out_, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else if (own_out_ >= 0) {
    w = writev(own_out_, iov, pieces);
  } else {
    int r = LookFirst(out_, POLLOUT);
    if (r <= 0) return r;
    iov[0].iov_len = std::min(first.len, kWriteChunk);
    iov[1].iov_len = std::min(second.len, kWriteChunk - iov[0].iov_len);
    w = writev(out_, iov, iov[1].iov_len > 0 ? 2 : 1);
  }
  if (w >= 0) return static_cast<int>(w);
  if (errno == EAGAIN || errno == EINTR) return 0;
  return Gone();
}

void StdioDevice::DiscardOutput() {
  if (open_ && out_terminal_) tcflush(out_, TCOFLUSH);
}

bool StdioDevice::CarrierDetect() {
  input_.ForgetLook();
  if (gone_ || !open_ || HangupRequested()) return false;
  if (in_terminal_) {
    if (input_.Arrived() < 0) gone_ = true;
    return !gone_;
  }
  // A hang-up shows on the descriptor before a read sees it. A pipe that
  // reports it with data still to read keeps the line until that is read.
  pollfd p{in_, POLLIN, 0};
  if (poll(&p, 1, 0) == 1) {
    if ((p.revents & (POLLERR | POLLNVAL)) || ((p.revents & POLLHUP) && !(p.revents & POLLIN))) gone_ = true;
  }
  return !gone_;
}

bool StdioDevice::CarrierAfterReads() {
  if (!input_.TakeLook()) return CarrierDetect();
  return !gone_ && open_ && !HangupRequested();
}

}  // namespace mossgate
