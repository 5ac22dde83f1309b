#include "os/descriptor_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace mossgate {
namespace {

using Ms = std::chrono::milliseconds;

// How long until fd is readable, or none within limit_ms.
Ms ReadableAfter(int fd, int limit_ms) {
  auto start = std::chrono::steady_clock::now();
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, limit_ms) != 1) return Ms(limit_ms + 1);
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

TEST(DescriptorWait, WakesForOutputThatCanMoveAndLaterAndLaterForAReaderThatStaysBehind) {
  int keys[2], screens[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screens), 0);
  DescriptorWait wait;
  wait.Open(keys[0], screens[1]);
  ASSERT_GE(wait.Fd(), 0);
  EXPECT_GT(ReadableAfter(wait.Fd(), 50), Ms(50)) << "nothing to wake for";

  wait.WakeForOutput(true, 0, 1024);
  EXPECT_LT(ReadableAfter(wait.Fd(), 1000), Ms(50)) << "the pipe takes more now";

  // The system holds as much as is allowed: nothing tells when the reader
  // takes some, so the wait looks again after a while, soon at first and
  // later and later while the reader stays behind.
  wait.WakeForOutput(true, 1024, 1024);
  EXPECT_LT(ReadableAfter(wait.Fd(), 1000), Ms(50));
  for (int i = 0; i < 12; ++i) wait.WakeForOutput(true, 2000, 1024);
  pollfd at_once{wait.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&at_once, 1, 0), 0);
  EXPECT_GE(ReadableAfter(wait.Fd(), 1000), Ms(10));

  wait.WakeForOutput(false, -1, 1024);
  EXPECT_GT(ReadableAfter(wait.Fd(), 100), Ms(100));
  wait.Close();
  for (int fd : {keys[0], keys[1], screens[0], screens[1]}) close(fd);
}

TEST(DescriptorWait, ALineThatTellsWakesTheWaitWhenItsReaderHasTakenWhatItHeldAndNoSooner) {
  int keys[2], screens[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screens), 0);
  // One page: writable only while empty.
  ASSERT_GT(fcntl(screens[1], F_SETPIPE_SZ, static_cast<int>(sysconf(_SC_PAGESIZE))), 0);
  DescriptorWait wait;
  wait.Open(keys[0], screens[1]);
  wait.OutputTellsWhenTaken(true);
  std::string held(1500, 'x');
  ASSERT_EQ(write(screens[1], held.data(), held.size()), 1500);

  wait.WakeForOutput(true, 1500, 1024);
  EXPECT_GT(ReadableAfter(wait.Fd(), 100), Ms(100)) << "no timer looks while the reader is behind";
  char buf[2000];
  ASSERT_EQ(read(screens[0], buf, 1000), 1000);
  EXPECT_GT(ReadableAfter(wait.Fd(), 50), Ms(50)) << "some left";
  ASSERT_EQ(read(screens[0], buf, sizeof buf), 500);
  EXPECT_LT(ReadableAfter(wait.Fd(), 1000), Ms(50)) << "the reader took it all";

  // Writable while the count says the line holds too much: watching would
  // wake the wait again and again, so the timer looks instead.
  for (int i = 0; i < 12; ++i) wait.WakeForOutput(true, 2000, 1024);
  pollfd at_once{wait.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&at_once, 1, 0), 0);
  EXPECT_LT(ReadableAfter(wait.Fd(), 1000), Ms(1000));
  wait.Close();
  for (int fd : {keys[0], keys[1], screens[0], screens[1]}) close(fd);
}

}  // namespace
}  // namespace mossgate
