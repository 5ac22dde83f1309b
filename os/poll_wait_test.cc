/*
 * Times PollWait::WaitForInput against pipes standing in for the keyboard and the serial line.
 * Each test points the fakes' descriptors at a pipe's read end, or leaves them at -1 for nothing
 * to watch, then checks how long the call took. Lower bounds sit a few milliseconds under the
 * timeout, and upper bounds far below it, to allow for scheduling.
 */
#include "os/poll_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "os/memory_console.h"

namespace mossgate {
namespace {

using Ms = std::chrono::milliseconds;

class PipeConsole : public MemoryConsole {
 public:
  int fd = -1;
  int InputFd() const override { return fd; }
};

// Just WaitFd and IsOpen follow fd; the other overrides are fixed answers that satisfy the
// interface.
class PipeSerial : public SerialPort {
 public:
  int fd = -1;
  void SerialOpen(int) override {}
  void SerialOpenInherited(int) override {}
  void SerialClose() override {}
  void SerialSend(uint8_t) override {}
  void SerialSendRun(std::string_view) override {}
  size_t RunBytes() const override { return 0; }
  bool SerialCharWaiting() override { return false; }
  size_t SerialBytesHeld() const override { return 0; }
  uint8_t SerialReadChar() override { return 227; }
  bool CarrierPresent() override { return true; }
  bool IsOpen() const override { return fd >= 0; }
  void Delay(int) override {}
  void SetWaitWatch(std::function<bool()>) override {}
  int WaitFd() const override { return fd; }
  std::string OpenFailure() const override { return ""; }
  int OpenError() const override { return 0; }
};

// A test that closes an end itself must set it to -1, or the destructor closes that number a
// second time.
struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int p[2];
    if (pipe(p) == 0) {
      r = p[0];
      w = p[1];
    }
  }
  ~Pipe() {
    if (r >= 0) close(r);
    if (w >= 0) close(w);
  }
};

Ms Timed(PollWait& wait, int timeout_ms) {
  auto start = std::chrono::steady_clock::now();
  wait.WaitForInput(timeout_ms);
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

class PollWaitTest : public ::testing::Test {
 protected:
  PipeConsole console;
  PipeSerial serial;
  // Keeps references to both fakes, so they are declared before it and outlive it.
  PollWait wait{console, serial};
  Pipe keys, line;
};

TEST_F(PollWaitTest, SleepsTheTimeoutWithNothingToWatchOrNothingArriving) {
  EXPECT_GE(Timed(wait, 150), Ms(145));
  console.fd = keys.r;
  serial.fd = line.r;
  EXPECT_GE(Timed(wait, 150), Ms(145));
  EXPECT_LT(Timed(wait, 0), Ms(50));
}

TEST_F(PollWaitTest, ReturnsAsSoonAsEitherLineHasInput) {
  console.fd = keys.r;
  serial.fd = line.r;
  ASSERT_EQ(write(line.w, "x", 1), 1);
  EXPECT_LT(Timed(wait, 2000), Ms(100));
  char c;
  // Takes the byte back out; left there, it would end the next wait at once and break its lower
  // bound of 90 ms.
  ASSERT_EQ(read(line.r, &c, 1), 1);

  std::thread typist([&] {
    std::this_thread::sleep_for(Ms(100));
    EXPECT_EQ(write(keys.w, "k", 1), 1);
  });
  Ms waited = Timed(wait, 3000);
  typist.join();
  EXPECT_GE(waited, Ms(90));
  EXPECT_LT(waited, Ms(1000));
}

TEST_F(PollWaitTest, AHungUpDescriptorDoesNotEndTheWaitEarly) {
  console.fd = keys.r;
  // With the last writing end gone, the reading end reports hang-up and has no data.
  close(keys.w);
  keys.w = -1;
  EXPECT_GE(Timed(wait, 150), Ms(145));
  console.fd = 1000;  // not open at all
  EXPECT_GE(Timed(wait, 150), Ms(145));
}

TEST_F(PollWaitTest, ASignalEndsTheWait) {
  struct sigaction sa {};
  // An empty handler is needed: by default SIGUSR1 would end the process, and an ignored signal
  // would not interrupt the wait.
  sa.sa_handler = [](int) {};
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(Ms(100));
    // Aimed at the waiting thread, since a signal sent to the process could be delivered to this
    // one instead.
    pthread_kill(waiter, SIGUSR1);
  });
  Ms waited = Timed(wait, 3000);
  sender.join();
  // Comes after the join, so the signal cannot arrive once the old action is back.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_LT(waited, Ms(1000));
}

}  // namespace
}  // namespace mossgate
