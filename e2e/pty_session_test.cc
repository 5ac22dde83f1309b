// The harness itself: a child it ends leaves nothing of faketime's behind
// for the next program that gets its process number.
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

TEST(FaketimeFiles, AChildThatASignalEndsLeavesNoneBehind) {
  ASSERT_EQ(access(kFaketimeLibrary, R_OK), 0) << "faketime is missing: run scripts/ensure-deps.sh";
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

}  // namespace
}  // namespace mossgate::e2e
