#include "os/flock_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

}  // namespace
}  // namespace mossgate
