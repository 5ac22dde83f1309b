// The harness itself: faketime moves a program's clock, a child it ends
// leaves nothing of faketime's behind for the next program that gets its
// process number, and its wait for a child's end neither sleeps past the
// end nor gives up before its deadline.
#include "pty_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "socket_door.h"

namespace mossgate::e2e {
namespace {

bool HasFaketimeFiles(pid_t pid) {
  const std::string n = std::to_string(pid);
  return access(("/dev/shm/faketime_shm_" + n).c_str(), F_OK) == 0 ||
         access(("/dev/shm/sem.faketime_sem_" + n).c_str(), F_OK) == 0;
}

// True once the library in pid has made its files.
bool FilesAppear(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + Millis(5000);
  while (!HasFaketimeFiles(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Millis(10));
  }
  return true;
}

ProgramOptions SleepUnderFaketime() {
  ProgramOptions o;
  o.binary = "/bin/sleep";
  o.args = {"30"};
  PreloadFaketime(o, "@2026-03-14 10:00:00");
  return o;
}

// The library the build found is the one that moves a program's clock:
// every test of days and deadlines stands on it.
TEST(Faketime, ThePreloadedLibraryMovesTheProgramsClock) {
  ProgramOptions o;
  o.binary = "/bin/date";
  o.args = {"+%Y-%m-%d %H"};
  PreloadFaketime(o, "@2026-03-14 10:00:00");
  ProgramResult r = RunWithoutTerminal(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "2026-03-14 10\n");
}

TEST(FaketimeFiles, AChildThatASignalEndsLeavesNoneBehind) {
  pid_t pid;
  {
    PtySession s(SleepUnderFaketime());
    pid = s.pid();
    ASSERT_TRUE(FilesAppear(pid));
    s.Signal(SIGKILL);
    EXPECT_EQ(s.Wait(), 128 + SIGKILL);
    EXPECT_FALSE(HasFaketimeFiles(pid));
  }
  {
    PtySession s(SleepUnderFaketime());
    pid = s.pid();
    ASSERT_TRUE(FilesAppear(pid));
  }  // killed as the session goes
  EXPECT_FALSE(HasFaketimeFiles(pid));
  {
    PipedProgram p(SleepUnderFaketime());
    pid = p.pid();
    ASSERT_TRUE(FilesAppear(pid));
    EXPECT_EQ(p.Wait(Millis(100)), -1);  // the deadline kills it
  }
  EXPECT_FALSE(HasFaketimeFiles(pid));
  {
    SocketDoor door(SleepUnderFaketime(), 5);
    pid = door.pid();
    ASSERT_TRUE(FilesAppear(pid));
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(), 128 + SIGTERM);
  }
  EXPECT_FALSE(HasFaketimeFiles(pid));
}

TEST(ChildEnd, TheWaitWakesAsTheChildEndsAndKeepsItsDeadline) {
  using Clock = std::chrono::steady_clock;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Ends once the test closes its end of the pipe.
    close(p[1]);
    char c;
    _exit(read(p[0], &c, 1) == 0 ? 3 : 4);
  }
  close(p[0]);
  auto t0 = Clock::now();
  EXPECT_FALSE(AwaitChildEnd(pid, t0 + Millis(100)));
  EXPECT_GE(Clock::now() - t0, Millis(100));
  close(p[1]);
  t0 = Clock::now();
  EXPECT_TRUE(AwaitChildEnd(pid, t0 + Millis(30000)));
  EXPECT_LT(Clock::now() - t0, Millis(15000)) << "woken by the end, not by the deadline";
  EXPECT_EQ(ReapChild(pid, false), 3) << "left to be reaped";
}

}  // namespace
}  // namespace mossgate::e2e
