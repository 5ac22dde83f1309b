// The game lock of the real program: whatever ends a session, the next
// caller gets in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// 0 when the lock could be had (and is dropped again), else the error.
int TryTheLock(const TempDir& dir) {
  int fd = open(dir.PathOf("MOSSGATE.LCK").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  close(fd);
  return err;
}

TEST(GameLockE2e, ADoorKilledWithSignalNineLeavesNoLockBehind) {
  TempDir dir;
  InstallGame(dir, {.bbs = "Lock BBS", .play = kOneNodeAtATime});
  {
    PtySession s(LocalGame(dir));
    ASSERT_TRUE(s.Expect("Enter your Name: ")) << s.Screen().Current().Text();
    EXPECT_EQ(TryTheLock(dir), EWOULDBLOCK) << "the running door holds the game";
    s.Signal(SIGKILL);
    EXPECT_EQ(s.Wait(), 128 + SIGKILL);
  }
  EXPECT_EQ(TryTheLock(dir), 0);
  // The next session plays as if nothing had been.
  PtySession next(LocalGame(dir));
  ASSERT_TRUE(next.Expect("Enter your Name: ")) << next.Screen().Current().Text();
  next.Send("Tester\r");
  ASSERT_TRUE(next.Expect("Press any key to continue...")) << next.Screen().Current().Text();
  EXPECT_FALSE(next.Screen().Current().Contains("being played on another node"));
  next.Signal(SIGTERM);
  EXPECT_NE(next.Wait(), -1);
}

}  // namespace
}  // namespace mossgate::e2e
