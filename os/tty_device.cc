/*
 * Runs a terminal device in raw, non-blocking mode and gathers its wake-ups in one epoll
 * descriptor, which holds the line and a timer. Reads pass through the input helper and writes go
 * straight to the line; a failure in either ends in Gone, which latches the loss and takes the
 * line out of the wait. While output is held back, WakeWhenTransmitReady chooses between watching
 * the line for room and setting the timer. Open sets the fields only after its last step that can
 * fail, so a failed Open leaves the object closed.
 */
#include "os/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mossgate {

namespace {

// While clear-to-send is off nothing tells a descriptor when it comes on.
constexpr int64_t kCtsLookNs = 10'000'000;
// The transmitter was ready when the driver still held output: look again
// soon rather than at once.
constexpr int64_t kRetryNs = 1'000'000;

// A speed_t is a code and not a rate, so it has to be looked up: B9600 gives 9600. A code that is
// not listed, B0 among them, gives 0, and Open then leaves char_ns_ at 0.
int Baud(speed_t s) {
  struct Entry {
    speed_t code;
    int baud;
  };
  static constexpr Entry kSpeeds[] = {
      {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
      {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
      {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
      {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
      {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
      {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
  };
  for (const Entry& e : kSpeeds) {
    if (e.code == s) return e.baud;
  }
  return 0;
}

// Start bit, data bits, parity and stop bits of one character.
int BitsPerChar(const termios& t) {
  tcflag_t size = t.c_cflag & CSIZE;
  int data = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  // Eight data bits, no parity and one stop bit make 1 + 8 + 0 + 1 = 10; seven with parity and two
  // stop bits make 1 + 7 + 1 + 2 = 11.
  return 1 + data + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
}

}  // namespace

std::string TtyPathForPort(int port, const std::function<std::string(const std::string&)>& getenv) {
  // An empty function counts as a variable that is not set.
  std::string named = getenv ? getenv("MOSSGATE_COM" + std::to_string(port)) : std::string();
  if (!named.empty()) return named;
  return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

int TtyDevice::Open() {
  if (fd_ >= 0) return 0;
  // O_NONBLOCK also keeps open itself from waiting for the carrier on a serial port.
  int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    // Taken before close, which may change errno.
    int err = errno;
    close(fd);
    return err;
  }
  // t stays as it was read: it is what a failure further down and Close put back.
  termios raw = t;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Speed, character size, parity and stop bits stay as the BBS set them.
  raw.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  raw.c_cflag |= CREAD;
  // One byte at least, so that a read with nothing there says EAGAIN and a
  // read of 0 means the line is gone.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  int ep = epoll_create1(EPOLL_CLOEXEC);
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  epoll_event in{};
  in.events = EPOLLIN;
  in.data.fd = fd;
  epoll_event tick{};
  tick.events = EPOLLIN;
  tick.data.fd = timer;
  // Evaluated left to right, so epoll_ctl is reached only with both descriptors valid.
  if (ep < 0 || timer < 0 || epoll_ctl(ep, EPOLL_CTL_ADD, fd, &in) != 0 ||
      epoll_ctl(ep, EPOLL_CTL_ADD, timer, &tick) != 0) {
    int err = errno;
    if (ep >= 0) close(ep);
    if (timer >= 0) close(timer);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
    return err;
  }
  int lines = TIOCM_DTR | TIOCM_RTS;
  // A device that refuses this is taken to have no modem lines; ClearToSend, ModemCarrier and
  // BytesPerSecond go by the answer.
  modem_lines_ = ioctl(fd, TIOCMBIS, &lines) == 0;
  gauge_.Open(fd);
  input_.Open(fd);
  fd_ = fd;
  epoll_ = ep;
  timer_ = timer;
  saved_ = t;
  // Close leaves these flags alone, so a second Open has to match them to the new epoll set: line
  // watched for input only, timer not running.
  gone_ = false;
  watching_output_ = false;
  timer_armed_ = false;
  int baud = Baud(cfgetospeed(&raw));
  // At 2400 baud and 10 bits this is 10,000,000,000 / 2400 = 4,166,666 ns. The product does not
  // fit in 32 bits, hence the int64_t.
  char_ns_ = baud > 0 ? int64_t{1'000'000'000} * BitsPerChar(raw) / baud : 0;
  return 0;
}

void TtyDevice::Close() {
  // The destructor comes here too, so a line already closed must be left alone.
  if (fd_ < 0) return;
  // Bytes still in the kernel go out in the settings they were written in.
  tcsetattr(fd_, TCSANOW, &saved_);
  close(timer_);
  close(epoll_);
  close(fd_);
  fd_ = epoll_ = timer_ = -1;
}

// A hung-up descriptor stays ready in epoll, so one left in the set would end every later wait at
// once. The latch makes the removal happen once; fd_ itself stays open until Close.
int TtyDevice::Gone() {
  if (!gone_ && fd_ >= 0) {
    gone_ = true;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
    watching_output_ = false;
    ArmTimer(0);
  }
  return -1;
}

int TtyDevice::ModemBits() const {
  int bits = 0;
  return ioctl(fd_, TIOCMGET, &bits) == 0 ? bits : -1;
}

bool TtyDevice::HungUp() {
  if (!gone_ && input_.Arrived() < 0) Gone();
  return gone_;
}

int TtyDevice::ReadSome(uint8_t* buf, size_t len) {
  if (fd_ < 0 || gone_) return -1;
  int n = input_.Read(buf, len);
  return n < 0 ? Gone() : n;
}

int TtyDevice::WriteSome(const uint8_t* buf, size_t len) { return WriteRuns({buf, len}, {}, false); }

// One writev keeps the two pieces in order. It may accept only part, and the count can end inside
// either piece. The last argument is ignored because no bytes are gathered here.
int TtyDevice::WriteRuns(ByteRun first, ByteRun second, bool) {
  if (fd_ < 0 || gone_) return -1;
  if (first.len + second.len == 0) return 0;
  iovec iov[2] = {{const_cast<uint8_t*>(first.data), first.len},
                  {const_cast<uint8_t*>(second.data), second.len}};
  ssize_t n = writev(fd_, iov, second.len > 0 ? 2 : 1);
  if (n >= 0) return static_cast<int>(n);
  // A full buffer or an interrupted call is no loss of the line: 0 tells the sender that its bytes
  // are still its own.
  if (errno == EAGAIN || errno == EINTR) return 0;
  return Gone();
}

int TtyDevice::BytesPerSecond() const {
  // With char_ns_ at 4,166,666 this gives 240, the 2400 baud line's characters a second.
  return modem_lines_ && char_ns_ > 0 ? static_cast<int>(1'000'000'000 / char_ns_) : 0;
}

bool TtyDevice::TransmitReady() {
  if (fd_ < 0 || gone_) return false;
  pollfd p{fd_, POLLOUT, 0};
  if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT) || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
    return false;
  // A gauge that cannot tell answers -1, which is below any limit of 0 or more, so poll alone
  // decides there.
  return gauge_.Held() < held_limit();
}

void TtyDevice::DiscardOutput() {
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

bool TtyDevice::ClearToSend() {
  if (fd_ < 0) return false;
  if (!modem_lines_) return true;
  int bits = ModemBits();
  // Bits that cannot be read count as off here, but unlike in ModemCarrier they do not mark the
  // line as gone.
  return bits >= 0 && (bits & TIOCM_CTS);
}

bool TtyDevice::CarrierDetect() {
  input_.ForgetLook();
  if (fd_ < 0 || HungUp()) return false;
  return ModemCarrier();
}

bool TtyDevice::CarrierAfterReads() {
  // Only when the reads left a look to take may the hang-up check be skipped; otherwise the full
  // check runs.
  if (!input_.TakeLook()) return CarrierDetect();
  return fd_ >= 0 && !gone_ && ModemCarrier();
}

bool TtyDevice::ModemCarrier() {
  if (!modem_lines_) return true;
  int bits = ModemBits();
  if (bits < 0) {
    Gone();  // the device went away
    return false;
  }
  return (bits & TIOCM_CAR) != 0;
}

void TtyDevice::WaitEvent(int timeout_ms) {
  if (epoll_ < 0) return;
  epoll_event events[2];
  // The events are not examined, since waking is all that is wanted. A negative timeout would wait
  // without end, so it becomes 0.
  epoll_wait(epoll_, events, 2, std::max(timeout_ms, 0));
}

void TtyDevice::WatchOutput(bool on) {
  if (on == watching_output_) return;
  epoll_event e{};
  e.events = EPOLLIN | (on ? EPOLLOUT : 0u);
  e.data.fd = fd_;
  // The flag follows only a change that worked, so a failed one is tried again at the next call.
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd_, &e) == 0) watching_output_ = on;
}

void TtyDevice::ArmTimer(int64_t ns) {
  // Stopping a timer that is not running needs no system call. Otherwise an ns of 0 gives a zero
  // it_value, which disarms it.
  if (ns <= 0 && !timer_armed_) return;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  // Setting it anew also forgets an expiry nobody has read.
  timerfd_settime(timer_, 0, &when, nullptr);
  timer_armed_ = ns > 0;
}

void TtyDevice::WakeWhenTransmitReady(bool want) {
  if (fd_ < 0) return;
  // These values mean no wake-up at all, which is what remains when nothing is wanted or the line
  // is gone.
  bool watch_output = false;
  int64_t ns = 0;
  if (want && !gone_) {
    pollfd p{fd_, POLLOUT, 0};
    // With 20 bytes queued, a limit of 16 and 4,166,666 ns a character, the timer is set for 20 -
    // 16 + 1 = 5 characters, 20,833,330 ns; 15 are then left, just under the limit.
    int queued = gauge_.Held();
    if (poll(&p, 1, 0) >= 0 && !(p.revents & POLLOUT)) {
      watch_output = true;  // the kernel's buffer is full
    } else if (queued >= held_limit()) {
      // Until the port has sent enough to be within the limit again.
      ns = std::max<int64_t>(char_ns_, 1000) * (queued - held_limit() + 1);
    } else if (!ClearToSend()) {
      ns = kCtsLookNs;
    } else {
      ns = kRetryNs;
    }
  }
  // Both are set on every pass, so a wake-up chosen by an earlier call does not linger.
  WatchOutput(watch_output);
  ArmTimer(ns);
}

}  // namespace mossgate
