#include "os/flock_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

namespace mossgate {
namespace {

class FlockLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mossgate-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/MOSSGATE.LCK";
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Starts a child that holds the lock until it is killed.
  pid_t ChildHoldingTheLock() {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      FlockLock lock(path_);
      char ok = lock.TryLock() == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, 'y');
    return pid;
  }

  std::string dir_, path_;
};

TEST_F(FlockLockTest, OneHolderAtATimeUntilItGoes) {
  auto first = std::make_unique<FlockLock>(path_);
  FlockLock second(path_);
  EXPECT_EQ(first->TryLock(), 0);
  EXPECT_EQ(first->TryLock(), 0) << "taking it again is no failure";
  EXPECT_EQ(second.TryLock(), EWOULDBLOCK);
  first.reset();
  EXPECT_EQ(second.TryLock(), 0);
}

TEST_F(FlockLockTest, AKilledHolderReleasesIt) {
  pid_t holder = ChildHoldingTheLock();
  FlockLock mine(path_);
  EXPECT_EQ(mine.TryLock(), EWOULDBLOCK);
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(mine.TryLock(), 0);
}

TEST_F(FlockLockTest, AProgramStartedByTheHolderDoesNotKeepIt) {
  auto holder = std::make_unique<FlockLock>(path_);
  ASSERT_EQ(holder->TryLock(), 0);
  // The pipe closes in the child when exec succeeds.
  int execed[2];
  ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
  pid_t child = fork();
  if (child == 0) {
    execlp("sleep", "sleep", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(execed[1]);
  char c;
  ASSERT_EQ(read(execed[0], &c, 1), 0);
  close(execed[0]);
  holder.reset();
  FlockLock next(path_);
  EXPECT_EQ(next.TryLock(), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(FlockLockTest, ADirectoryThatCannotHoldTheFileIsAnError) {
  FlockLock lock(dir_ + "/missing/MOSSGATE.LCK");
  EXPECT_EQ(lock.TryLock(), ENOENT);
}

// A wait is bounded and ends the moment the holder goes; while it lasts,
// the waiter holds the game folder shared, so that a node coming for the
// lock queues behind it instead of taking it first.
TEST_F(FlockLockTest, AWaitIsBoundedAndAWaiterIsSeenByTheNodesThatCome) {
  pid_t holder = ChildHoldingTheLock();
  FlockLock mine(path_);
  EXPECT_EQ(mine.Lock(50), ETIMEDOUT);

  int dir = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  EXPECT_EQ(flock(dir, LOCK_EX | LOCK_NB), 0) << "nobody waits";
  flock(dir, LOCK_UN);
  int got[2];
  ASSERT_EQ(pipe(got), 0);
  pid_t waiter = fork();
  if (waiter == 0) {
    FlockLock lock(path_);
    char ok = lock.Lock(10000) == 0 ? 'y' : 'n';
    if (write(got[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(got[1]);
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i) {
    seen = flock(dir, LOCK_EX | LOCK_NB) != 0;
    if (!seen) {
      flock(dir, LOCK_UN);
      usleep(2000);
    }
  }
  EXPECT_TRUE(seen) << "the waiter holds the folder shared";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  char ok = 0;
  EXPECT_EQ(read(got[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_EQ(flock(dir, LOCK_EX | LOCK_NB), 0) << "the waiter left the room with the lock";
  flock(dir, LOCK_UN);
  EXPECT_EQ(mine.TryLock(), EWOULDBLOCK);
  kill(waiter, SIGKILL);
  waitpid(waiter, nullptr, 0);
  EXPECT_EQ(mine.Lock(5000), 0);
  close(dir);
  close(got[0]);
}

// A node's line names its process by number and identity: the identity
// holds while that process runs, and a line written by an earlier process
// with the same number (this boot or another), or by one that has ended,
// does not pass for it.
TEST_F(FlockLockTest, AProcessIsKnownByItsIdentityNotByItsNumberAlone) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // A command name with blanks and parentheses, as /proc shows it.
    prctl(PR_SET_NAME, "a) b (c) 9", 0, 0, 0);
    if (write(ready[1], "y", 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);

  PosixProcesses processes;
  std::string identity = processes.Identity(child);
  size_t at = identity.find('@');
  ASSERT_NE(at, std::string::npos) << identity;
  EXPECT_GT(std::stoull(identity.substr(0, at)), 0u) << identity;
  EXPECT_EQ(processes.Identity(child), identity);
  EXPECT_NE(processes.Identity(processes.Self()), "");
  EXPECT_TRUE(processes.StillRuns(child, identity));
  std::string boot = identity.substr(at + 1);
  EXPECT_FALSE(processes.StillRuns(child, "1@" + boot)) << "an earlier process of this boot";
  EXPECT_FALSE(processes.StillRuns(child, identity.substr(0, at) + "@00000000-0000-0000-0000-000000000000"))
      << "a process of another boot";
  EXPECT_TRUE(processes.StillRuns(child, "")) << "a line that names no identity: the number alone";

  // Where /proc cannot be read, the number alone counts.
  PosixProcesses blind(dir_ + "/no-proc");
  EXPECT_EQ(blind.Identity(child), "");
  EXPECT_TRUE(blind.StillRuns(child, identity));
  EXPECT_TRUE(blind.StillRuns(child, "1@" + boot));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(processes.Identity(child), "");
  EXPECT_FALSE(processes.StillRuns(child, identity));
  EXPECT_FALSE(blind.StillRuns(child, identity));
}

// A zombie has ended, whoever has not reaped it; another program than
// the door is not a node, whatever number it has.
TEST(PosixProcessesTest, AZombieIsGoneAndAnotherProgramIsNoDoor) {
  PosixProcesses processes;
  EXPECT_TRUE(processes.SameProgram(processes.Self()));
  pid_t zombie = fork();
  if (zombie == 0) _exit(0);
  ASSERT_GT(zombie, 0);
  // Ended, not reaped: a zombie until waitpid.
  for (int i = 0; i < 200 && processes.Running(zombie); ++i) usleep(5000);
  EXPECT_FALSE(processes.Running(zombie));
  EXPECT_EQ(kill(zombie, 0), 0) << "still there as a zombie";
  waitpid(zombie, nullptr, 0);

  pid_t other = fork();
  if (other == 0) {
    execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(other, 0);
  for (int i = 0; i < 200 && processes.SameProgram(other); ++i) usleep(5000);
  EXPECT_TRUE(processes.Running(other));
  EXPECT_FALSE(processes.SameProgram(other));
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace mossgate
