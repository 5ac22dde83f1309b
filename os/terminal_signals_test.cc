/*
 * Checks the signal handlers by raising real signals in forked children and examining how each
 * child ended. The first test reports through exit codes; the second expects death by signal and
 * compares the terminal settings before and after on a pseudo-terminal.
 */
#include "os/terminal_signals.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/hangup.h"

namespace mossgate {
namespace {

// Runs body in a child process and returns its wait status.
template <typename F>
int InChild(F body) {
  // The fork keeps the handlers, the hang-up flag and a deadly signal out of the test process.
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(TerminalSignals, HangupAndTerminateRequestAHangupAndABrokenPipeIsAnError) {
  int status = InChild([] {
    InstallSignalHandlers();
    ClearHangup();
    raise(SIGTERM);
    if (!HangupRequested()) _exit(10);
    ClearHangup();
    raise(SIGHUP);
    if (!HangupRequested()) _exit(11);
    int p[2];
    if (pipe(p) != 0) _exit(12);
    // With no reader left, the write raises SIGPIPE; unless that is ignored, the child dies and
    // WIFEXITED fails.
    close(p[0]);
    if (write(p[1], "x", 1) != -1 || errno != EPIPE) _exit(13);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalSignals, AFatalSignalRestoresTheTerminalThenKills) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // cfmakeraw clears ECHO, so it must be on beforehand for the later comparison to prove a
  // restore.
  ASSERT_NE(before.c_lflag & ECHO, 0u);

  int status = InChild([slave] {
    InstallSignalHandlers();
    SaveTerminalState(slave);
    struct termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The handler restores the settings and raises SIGINT again, now with its default action.
    raise(SIGINT);
    _exit(20);  // not reached
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);

  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace mossgate
