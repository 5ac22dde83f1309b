#include "os/terminal_signals.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/hangup.h"

namespace mossgate {

namespace {

struct termios g_saved {};
volatile std::sig_atomic_t g_saved_fd = -1;

void OnHangup(int) { RequestHangup(); }

void OnFatal(int sig) {
  RestoreTerminalNow();
  // SA_RESETHAND has put back the default action; raising again now ends
  // the program as the signal would have.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  // No SA_RESTART: a blocked poll returns at once and the door looks at
  // the hang-up flag.
  Install(SIGHUP, OnHangup, 0);
  Install(SIGTERM, OnHangup, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  int fatal[] = {
    SIGINT,
    SIGQUIT,
    SIGABRT,
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers report these themselves.
    SIGSEGV,
    SIGBUS,
    SIGFPE
#endif
  };
  for (int sig : fatal) Install(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
}

void SaveTerminalState(int fd) {
  if (tcgetattr(fd, &g_saved) == 0) g_saved_fd = fd;
}

void ForgetTerminalState() { g_saved_fd = -1; }

void RestoreTerminalNow() {
  int fd = g_saved_fd;
  if (fd < 0) return;
  tcsetattr(fd, TCSANOW, &g_saved);
  static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
  ssize_t ignored = write(fd, kReset, sizeof kReset - 1);
  (void)ignored;
}

}  // namespace mossgate
