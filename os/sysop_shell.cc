/*
 * Chooses a command interpreter from an environment array and runs it as a child process, holding
 * the caller until the child has ended. RunSysopShell joins the two steps: it gives the process's
 * own environ to the choice and the chosen path to the run.
 */
#include "os/sysop_shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace mossgate {

namespace {

// The = is part of the comparison, so COMSPECS=/opt/x fails at its second S, and a shorter entry
// fails at its terminating NUL, before any read beyond it.
bool NameIsComSpec(const char* entry) {
  static const char kName[] = "COMSPEC=";
  for (size_t i = 0; kName[i] != '\0'; ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace

std::string ShellInterpreter(const char* const* env) {
  const char* shell = nullptr;
  for (const char* const* e = env; e != nullptr && *e != nullptr; ++e) {
    if (NameIsComSpec(*e)) {
      const char* value = *e + 8;
      // An empty COMSPEC does not end the search: ComSpec= followed by SHELL=/bin/zsh gives
      // /bin/zsh.
      if (*value != '\0') return value;
    } else if (shell == nullptr && std::string_view(*e).substr(0, 6) == "SHELL=") {
      shell = *e + 6;
    }
  }
  if (shell != nullptr && *shell != '\0') return shell;
  return "/bin/sh";
}

void RunInterpreter(const std::string& path, const std::function<void()>& meanwhile) {
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // The door ignores SIGPIPE; an interpreter starts with the usual
    // dispositions.
    signal(SIGPIPE, SIG_DFL);
    // A blocked-signal mask survives exec, so it is emptied here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // With nothing to do meanwhile, nothing needs looking at: just wait.
  const int how = meanwhile ? WNOHANG : 0;
  for (;;) {
    pid_t r = waitpid(pid, nullptr, how);
    // With WNOHANG, 0 means the child still runs; an interrupted wait is tried again.
    if (r == pid || (r < 0 && errno != EINTR)) return;
    if (meanwhile) meanwhile();
  }
}

void RunSysopShell(const std::function<void()>& meanwhile) {
  RunInterpreter(ShellInterpreter(environ), meanwhile);
}

}  // namespace mossgate
