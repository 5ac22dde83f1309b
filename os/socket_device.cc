#include "os/socket_device.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "os/posix_clock.h"
#include "platform/hangup.h"

namespace mossgate {

namespace {

constexpr int kCloseFlushMs = 1000;
// A segment size below the first is not believed; one above the second
// (a path on one machine) gathers no more than that, so that the caller's
// XOFF and Ctrl-K still act within about a screen.
constexpr int kFewestSegmentBytes = 256;
constexpr int kMostSegmentBytes = 2048;

bool IsTcp(int fd) {
  int protocol = 0;
  socklen_t len = sizeof protocol;
  return getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &len) == 0 && protocol == IPPROTO_TCP;
}

}  // namespace

bool IsSocketDescriptor(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int TcpGatherBytes(int fd) {
  if (!IsTcp(fd)) return 0;
  int mss = 0;
  socklen_t len = sizeof mss;
  if (getsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &mss, &len) != 0 || mss < kFewestSegmentBytes)
    return static_cast<int>(SocketDevice::kGatherBytes);
  // Sent apart, the segments of a burst would each wait for the one before
  // to leave the machine (TCP's small queues) and meet the link one by one.
  return 2 * std::min(mss, kMostSegmentBytes);
}

int SocketDevice::Open() {
  if (open_) return 0;
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return EBADF;
  if (!S_ISSOCK(st.st_mode)) return ENOTSOCK;
  open_ = true;
  gone_ = false;
  filter_ = TelnetFilter();
  gathered_.clear();
  unsent_.clear();
  blocked_ = driver_wants_ = drained_ = false;
  wait_.Open(fd_, fd_);
  const int piece = TcpGatherBytes(fd_);
  tcp_ = piece > 0;
  gather_ = tcp_ ? static_cast<size_t>(piece) : kGatherBytes;
  kernel_held_ = writable_below_ = 0;
  gauge_.Open(fd_);
  if (tcp_) {
    HeldLimitSet();
  } else {
    wait_.OutputTellsWhenTaken(gauge_.TellWhenTaken(held_limit()));
  }
  return 0;
}

void SocketDevice::HeldLimitSet() {
  if (!open_ || !tcp_) return;
  // Room for one whole piece beside what the kernel may hold; the socket's
  // unsent mark says when it holds less (put back at Close).
  writable_below_ = std::max(held_limit() - static_cast<int>(gather_), 1);
  if (!gauge_.TellWhenTaken(writable_below_)) writable_below_ = 0;
}

int SocketDevice::KernelHeld() {
  if (writable_below_ == 0) {
    // The socket would not take the mark: it is asked what it holds.
    int n = gauge_.Held();
    return n > 0 ? n : 0;
  }
  if (kernel_held_ > writable_below_) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) kernel_held_ = writable_below_;
  }
  return kernel_held_;
}

void SocketDevice::Close() {
  if (!open_) return;
  PosixClock clock;
  const int64_t deadline = clock.MonotonicMs() + kCloseFlushMs;
  Push();
  while (!gone_ && !Flush() && !HangupRequested()) {
    int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  gathered_.clear();
  unsent_.clear();
  wait_.Close();
  gauge_.Restore();
  open_ = false;
}

bool SocketDevice::Flush() {
  blocked_ = false;
  while (!unsent_.empty()) {
    ssize_t n = send(fd_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      unsent_.erase(0, static_cast<size_t>(n));
      kernel_held_ += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      blocked_ = true;
      return false;
    }
    Gone();
    return false;
  }
  return true;
}

int SocketDevice::ReadSome(uint8_t* buf, size_t len) {
  if (gone_ || !open_) return -1;
  if (len == 0) return 0;
  uint8_t raw[512];
  ssize_t n = recv(fd_, raw, std::min(len, sizeof raw), MSG_DONTWAIT);
  drained_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  if (n == 0) return Gone();
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : Gone();
  std::string keys;
  filter_.Input(raw, static_cast<size_t>(n), keys);
  // The filter never makes the bytes more.
  std::copy(keys.begin(), keys.end(), buf);
  return static_cast<int>(keys.size());
}

int SocketDevice::WriteSome(const uint8_t* buf, size_t len) { return WriteRuns({buf, len}, {}, false); }

void SocketDevice::Push() {
  TelnetFilter::Output(gathered_, unsent_);
  gathered_.clear();
  Flush();
}

int SocketDevice::WriteRuns(ByteRun first, ByteRun second, bool more) {
  if (gone_ || !open_) return -1;
  // Until the socket has taken what it was given it takes nothing more.
  if (!Flush()) return gone_ ? -1 : 0;
  size_t taken = 0;
  for (ByteRun run : {first, second}) {
    size_t n = std::min(run.len, 2 * gather_ - gathered_.size());
    gathered_.append(reinterpret_cast<const char*>(run.data), n);
    taken += n;
  }
  if (!more || gathered_.size() >= gather_) Push();
  if (gone_) return -1;
  Watch();
  return static_cast<int>(taken);
}

int SocketDevice::HeldOutput() {
  if (tcp_) return static_cast<int>(gathered_.size() + unsent_.size()) + KernelHeld();
  int system = gauge_.Held();
  return static_cast<int>(gathered_.size() + unsent_.size()) + (system > 0 ? system : 0);
}

bool SocketDevice::TransmitReady() {
  if (gone_ || !open_ || !Flush()) return false;
  pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

void SocketDevice::WakeWhenTransmitReady(bool want) {
  driver_wants_ = want;
  // Retried first, so Watch does not act on a blocked_ that is out of date.
  if (open_ && !gone_ && blocked_) Flush();
  Watch();
}

void SocketDevice::Watch() {
  if (!open_) return;
  bool blocked = blocked_ && !gone_;
  // A TCP socket that keeps the limit itself wakes the wait when it can
  // take more.
  int held = driver_wants_ && !blocked && writable_below_ == 0 ? gauge_.Held() : -1;
  wait_.WakeForOutput(driver_wants_ || blocked, held, held_limit());
}

bool SocketDevice::CarrierAfterReads() {
  if (!drained_) return CarrierDetect();
  return !gone_ && open_ && !HangupRequested();
}

bool SocketDevice::CarrierDetect() {
  if (gone_ || !open_ || HangupRequested()) return false;
  // The caller's side closing shows before a read sees it; keys sent just
  // before it are still read first.
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) == 1) {
    if (p.revents & (POLLERR | POLLNVAL)) {
      gone_ = true;
    } else if (p.revents & (POLLHUP | POLLRDHUP)) {
      char c;
      // Peeking leaves a waiting key in the queue for ReadSome; only a result of zero or a real
      // error ends the carrier.
      ssize_t n = recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) gone_ = true;
    }
  }
  return !gone_;
}

}  // namespace mossgate
