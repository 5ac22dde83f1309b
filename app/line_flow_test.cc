// The caller's XOFF and Ctrl-K through the driver on real lines, with a
// caller who reads slowly: the output stops, or what was pending goes,
// within about a screen wherever the line can tell what it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "door/serial/serial_driver.h"
#include "os/loopback_tcp.h"
#include "os/posix_clock.h"
#include "os/socket_device.h"
#include "os/tty_device.h"

namespace mossgate {
namespace {

using Clock = std::chrono::steady_clock;

// Numbered lines, so that any byte shows where in the text it belongs.
std::string Text(int lines) {
  std::string t;
  char line[16];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, "%06d\r\n", i);
    t += line;
  }
  return t;
}

// Reads about 100 KB a second: far slower than the door writes.
class SlowCaller {
 public:
  explicit SlowCaller(int fd) : fd_(fd) {}

  // Reads for ms milliseconds, or until the text ends with until.
  void Read(int ms, const std::string& until = "") {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (!until.empty() && got.size() >= until.size() &&
          got.compare(got.size() - until.size(), until.size(), until) == 0)
        return;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) != 1) continue;
      char buf[256];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      got.append(buf, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void ReadUntilSize(size_t n) {
    while (got.size() < n) {
      size_t had = got.size();
      Read(20);
      if (got.size() == had && !alive()) return;
    }
  }
  void Send(char c) { ASSERT_EQ(write(fd_, &c, 1), 1); }
  bool alive() const {
    pollfd p{fd_, POLLIN, 0};
    return !(poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN));
  }

  std::string got;

 private:
  int fd_;
};

// The receive buffer of a caller on TCP.
constexpr int kCallerBuffer = 4096;

// One kind of line: the device the driver gets and the caller's side.
struct LineKind {
  const char* name;
  // Bytes the caller may still get after its XOFF or Ctrl-K; 0 where the
  // line cannot tell what it holds and only the system's buffers bound it.
  size_t bound;
};

class LineFlow : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "pseudo-terminal") {
      master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(master_, 0);
      ASSERT_EQ(grantpt(master_), 0);
      ASSERT_EQ(unlockpt(master_), 0);
      std::string slave = ptsname(master_);
      make_ = [slave] { return std::make_unique<TtyDevice>(slave); };
      caller_fd_ = master_;
    } else if (std::string(GetParam().name) == "tcp") {
      // Over loopback, as hosts hand it over: TCP_NODELAY set. What TCP
      // has sent waits in the caller's buffer, kept small here.
      tcp_ = std::make_unique<LoopbackTcp>(kCallerBuffer);
      ASSERT_GE(tcp_->door, 0);
      int door = tcp_->door;
      make_ = [door] { return std::make_unique<SocketDevice>(door); };
      caller_fd_ = tcp_->caller;
    } else {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv_), 0);
      int door = sv_[0];
      make_ = [door] { return std::make_unique<SocketDevice>(door); };
      caller_fd_ = sv_[1];
    }
    driver_ = std::make_unique<SerialDriver>(
        SerialDriver::Devices{[this](int) -> std::unique_ptr<LineDevice> { return make_(); }, nullptr},
        clock_);
    driver_->SerialOpen(1);
    ASSERT_TRUE(driver_->IsOpen());
  }
  void TearDown() override {
    driver_.reset();
    tcp_.reset();
    for (int fd : {master_, sv_[0], sv_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  void Send(const std::string& text) {
    for (char c : text) driver_->SerialSend(static_cast<uint8_t>(c));
  }

  std::function<std::unique_ptr<LineDevice>()> make_;
  PosixClock clock_;
  std::unique_ptr<SerialDriver> driver_;
  int master_ = -1;
  int sv_[2] = {-1, -1};
  std::unique_ptr<LoopbackTcp> tcp_;
  int caller_fd_ = -1;
};

TEST_P(LineFlow, XoffStopsTheOutputAndAnyKeyLetsAllOfItThrough) {
  const std::string text = Text(12000);  // 96 KB, more than any line buffers
  SlowCaller caller(caller_fd_);
  size_t at_xoff = 0, before_resume = 0;
  bool quiet_before_resume = false;
  std::thread reader([&] {
    caller.ReadUntilSize(8000);
    at_xoff = caller.got.size();
    caller.Send(SerialDriver::kXoff);
    // Whatever the line held drains; then nothing more comes.
    auto give_up = Clock::now() + std::chrono::seconds(10);
    for (size_t had = SIZE_MAX; caller.got.size() != had && Clock::now() < give_up;) {
      had = caller.got.size();
      caller.Read(300);
    }
    quiet_before_resume = Clock::now() < give_up;
    before_resume = caller.got.size();
    caller.Send('r');
    caller.ReadUntilSize(text.size());
  });
  Send(text);
  driver_->SerialClose();
  reader.join();
  EXPECT_TRUE(quiet_before_resume) << "the output stopped";
  size_t after = before_resume - at_xoff;
  EXPECT_LT(after, text.size() - at_xoff - 20000) << "no more than the line held when the XOFF came";
  if (GetParam().bound > 0) {
    EXPECT_LE(after, GetParam().bound);
  }
  EXPECT_TRUE(caller.got == text) << "everything, in order, after the resume";
}

TEST_P(LineFlow, CtrlKThrowsAwayWhatWasPendingAndTheOutputGoesOnAfterIt) {
  const std::string text = Text(12000);
  const std::string end = "#END#";
  SlowCaller caller(caller_fd_);
  size_t at_ctrl_k = 0;
  std::thread reader([&] {
    caller.ReadUntilSize(8000);
    at_ctrl_k = caller.got.size();
    caller.Send(SerialDriver::kCtrlK);
    caller.Read(30000, end);
  });
  Send(text.substr(0, text.size() / 2));
  // The door goes on writing after the caller's Ctrl-K, as a game does
  // with its next screen.
  Send(text.substr(text.size() / 2) + end);
  driver_->SerialClose();
  reader.join();

  const std::string& got = caller.got;
  ASSERT_GE(got.size(), end.size() + at_ctrl_k);
  size_t gap = 0;
  while (gap < got.size() && gap < text.size() && got[gap] == text[gap]) ++gap;
  ASSERT_GE(gap, at_ctrl_k);
  size_t rest = got.size() - gap - end.size();
  ASSERT_LT(rest, text.size() - gap) << "something was thrown away";
  EXPECT_TRUE(got.substr(gap) == text.substr(text.size() - rest) + end)
      << "the rest of the text follows the gap";
  size_t after = gap - at_ctrl_k;
  EXPECT_LT(after, 20000u) << "what was pending went";
  if (GetParam().bound > 0) {
    EXPECT_LE(after, GetParam().bound);
  }
}

// A socket tells what it holds; the driver keeps that within its limit. A
// pseudo-terminal does not, and holds what its kernel buffers take. On TCP
// what was sent waits in the caller's buffer (the kernel gives it twice
// what was asked), beside the limit and a segment gathered.
INSTANTIATE_TEST_SUITE_P(Lines, LineFlow,
                         ::testing::Values(LineKind{"socket",
                                                    2 * SerialDriver::kHeldLimit + SerialDriver::kQueueSize},
                                           LineKind{"pseudo-terminal", 0},
                                           LineKind{"tcp", 2 * kCallerBuffer + SerialDriver::kHeldLimit +
                                                               2048 + SerialDriver::kQueueSize}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           return name == "socket" ? "Socket" : name == "tcp" ? "Tcp" : "Pty";
                         });

}  // namespace
}  // namespace mossgate
