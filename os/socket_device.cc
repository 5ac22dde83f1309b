/*
 * Moves bytes between the driver and a socket without blocking, except for a bounded wait in
 * Close. Output goes from gathered_ through telnet escaping into unsent_ and then to the socket,
 * and WriteRuns accepts nothing new while unsent_ holds bytes. Input passes through the telnet
 * filter before the driver sees it. Once a call finds the connection ended, gone_ makes reads and
 * writes fail until a Close and a new Open.
 */
#include "os/socket_device.h"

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

}  // namespace

bool IsSocketDescriptor(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int SocketDevice::Open() {
  if (open_) return 0;
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return EBADF;
  if (!S_ISSOCK(st.st_mode)) return ENOTSOCK;
  open_ = true;
  // A reopened device must not inherit a half-read telnet command, old output or an earlier
  // hang-up.
  gone_ = false;
  filter_ = TelnetFilter();
  gathered_.clear();
  unsent_.clear();
  blocked_ = driver_wants_ = false;
  wait_.Open(fd_, fd_);
  gauge_.Open(fd_);
  return 0;
}

void SocketDevice::Close() {
  if (!open_) return;
  PosixClock clock;
  const int64_t deadline = clock.MonotonicMs() + kCloseFlushMs;
  Push();
  while (!gone_ && !Flush() && !HangupRequested()) {
    // Each round waits only for what remains of the second, so signals and small partial sends
    // cannot stretch the total.
    int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  gathered_.clear();
  unsent_.clear();
  wait_.Close();
  open_ = false;
}

// False means either blocked_, to be tried again later, or gone_, which is final until the device
// is reopened; WriteRuns and Close look at gone_ to tell them apart.
bool SocketDevice::Flush() {
  blocked_ = false;
  while (!unsent_.empty()) {
    ssize_t n = send(fd_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      unsent_.erase(0, static_cast<size_t>(n));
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
  if (n == 0) return Gone();
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : Gone();
  std::string keys;
  filter_.Input(raw, static_cast<size_t>(n), keys);
  // The filter never makes the bytes more.
  std::copy(keys.begin(), keys.end(), buf);
  // Zero is also the result when all the bytes received belonged to telnet commands; it does not
  // mean end of stream.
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
    // gathered_ is below 1024 bytes on entry, so the subtraction cannot wrap. With 1000 held, a
    // run of 1500 gives 1048 and the rest is left to the caller's next call.
    size_t n = std::min(run.len, 2 * kGatherBytes - gathered_.size());
    gathered_.append(reinterpret_cast<const char*>(run.data), n);
    taken += n;
  }
  if (!more || gathered_.size() >= kGatherBytes) Push();
  if (gone_) return -1;
  Watch();
  return static_cast<int>(taken);
}

int SocketDevice::HeldOutput() {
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
  wait_.WakeForOutput(driver_wants_ || blocked, driver_wants_ && !blocked ? gauge_.Held() : -1, held_limit());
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
