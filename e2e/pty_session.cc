/*
 * Runs programs as children, on a pseudo-terminal or on plain pipes, gathers what they write and
 * collects how they ended. Both classes build a ChildPlan before the fork, and the child's side
 * finishes in ExecChild. PtySession does its reading in ReadUntil, which adds each chunk to the
 * raw output and feeds it to the emulated screen; WaitUntil and the Expect calls repeat that
 * reading until their condition holds. Children are collected through ReapChild, and reaped_
 * records this, so that a process number already given back is not signalled or waited for again.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace mossgate::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs, built before the fork.
struct ChildPlan {
  std::vector<std::string> argv_storage;
  // Pointers into argv_storage, closed by a null pointer as execv wants. They survive a move of
  // the plan, which takes the strings' buffer along, but in a copy they would still point at the
  // strings of the original.
  std::vector<char*> argv;
  std::vector<std::pair<std::string, std::string>> env;
  std::string dir;
};

ChildPlan Plan(const ProgramOptions& o) {
  ChildPlan p;
  p.argv_storage.push_back(o.binary);
  for (const std::string& a : o.args) p.argv_storage.push_back(a);
  // Pointers are taken once all strings are in place: a push_back that grows the vector moves the
  // strings, and short ones keep their characters inside the string object.
  for (std::string& a : p.argv_storage) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  // The defaults stand first and ExecChild sets the pairs in order, so a TERM given in the options
  // replaces this one.
  p.env = {{"TERM", "xterm-256color"}, {"LINES", ""}, {"COLUMNS", ""}};
  for (const auto& kv : o.env) p.env.push_back(kv);
  p.dir = o.working_dir;
  return p;
}

// Runs in the child and does not return: a failed chdir ends it with 126 and a failed execv with
// 127, which the parent then sees as the exit status. _exit is used so that exit handlers and
// buffered output copied from the test process do not run a second time.
[[noreturn]] void ExecChild(const ChildPlan& p) {
  // Blocked and ignored signals stay so across an exec, so without this reset the program could
  // start deaf to the SIGTERM or SIGHUP that a test sends it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  for (const auto& [name, value] : p.env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // An earlier program with this number may have left its files.
  RemoveFaketimeFiles(getpid());
  // The directory changes before execv, so a relative path to the binary is looked up from the
  // working directory.
  if (chdir(p.dir.c_str()) != 0) _exit(126);
  execv(p.argv[0], p.argv.data());
  _exit(127);
}

// An exit with 3 gives 3 and a death by SIGKILL gives 128 + 9 = 137; an exit with 137 looks the
// same as that. The callers use -1 for "not ended yet".
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The cast cuts fractions off, so with 0.4 ms to go this already gives 0, which ReadUntil takes as
// the deadline reached.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Whether the child has ended, leaving it to be reaped; with block, once
// it has.
bool HasEnded(pid_t pid, bool block) {
  siginfo_t info{};
  int r;
  do {
    // WNOWAIT leaves the child as a zombie, which keeps its number taken. With WNOHANG and nothing
    // ended, waitid also returns 0; info was zeroed, so si_pid is then 0 and the comparison below
    // tells the two cases apart.
    r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  return r == 0 && info.si_pid == pid;
}

// "/<prefix><pid>", built without the heap: it is also used between fork
// and exec.
struct ShmName {
  // Nothing checks the length: slash, prefix, digits and the final zero must fit. The 13-character
  // prefixes used here with a 10-digit number take 25.
  char text[48];
  ShmName(const char* prefix, pid_t pid) {
    char digits[16];
    int n = 0;
    // Digits come out lowest first, so 407 is stored as 7, 0, 4 and copied backwards below. The n
    // == 0 test makes 0 give one digit instead of none.
    for (unsigned long v = static_cast<unsigned long>(pid); n == 0 || v != 0; v /= 10)
      digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = 0;
    text[at++] = '/';
    for (const char* c = prefix; *c != '\0';) text[at++] = *c++;
    while (n > 0) text[at++] = digits[--n];
    text[at] = '\0';
  }
};

}  // namespace

// The results are ignored, as a program that ran without faketime has no such files to remove.
void RemoveFaketimeFiles(pid_t pid) {
  shm_unlink(ShmName("faketime_shm_", pid).text);
  sem_unlink(ShmName("faketime_sem_", pid).text);
}

int ReapChild(pid_t pid, bool block) {
  if (!HasEnded(pid, block)) return -1;
  // A program that exited removed its files itself; one that a signal
  // ended (or a sanitizer's report, which skips the exit handlers) did not.
  RemoveFaketimeFiles(pid);
  int status = 0;
  // The child is known to have ended, so this does not wait for it; the loop just repeats a call
  // that a signal interrupted.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return DecodeStatus(status);
}

bool AwaitChildEnd(pid_t pid, Clock::time_point deadline) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    while (!HasEnded(pid, false)) {
      if (Clock::now() >= deadline) return false;
      usleep(10000);
    }
    return true;
  }
  pollfd p{fd, POLLIN, 0};
  int r;
  for (;;) {
    // Rounded up, so that it never gives up before the deadline.
    auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
    // With the deadline already past this is a poll of 0 ms, so a child that has ended is still
    // noticed. A wait beyond INT_MAX is cut to fit, and the loop then goes round again.
    r = poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX)));
    if (r > 0 || left <= 0 || (r < 0 && errno != EINTR)) break;
  }
  close(fd);
  return r > 0;
}

bool WaitUntilStill(const std::function<size_t()>& size, const std::function<void(Millis)>& pump,
                    Millis still, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  size_t seen = size();
  auto since = Clock::now();
  // A change of size in either direction starts the quiet period afresh: with still at 300 ms and
  // the last change seen at 200 ms, the answer comes at 500 ms or a little later, as the size is
  // looked at between pumps.
  while (Clock::now() - since < still) {
    if (Clock::now() >= deadline) return false;
    pump(Millis(50));
    if (size() != seen) {
      seen = size();
      since = Clock::now();
    }
  }
  return true;
}

bool WaitUntilHeld(int fd, Millis still, Millis timeout) {
  auto unread = [fd] {
    int n = 0;
    // A failed ioctl counts as nothing unread, and a size that stays at 0 is as still as one that
    // stays at 4000.
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
  };
  // Nothing is read meanwhile: the slices only pass the time.
  return WaitUntilStill(
      unread, [](Millis slice) { poll(nullptr, 0, static_cast<int>(slice.count())); }, still, timeout);
}

// A sequence cut off at the end gives no text, and later bytes do not alter the text already
// produced. PtySession relies on this, as its mark is an offset into text that is stripped anew
// from the start each time.
std::string StripControlSequences(std::string_view raw) {
  std::string out;
  size_t i = 0;
  while (i < raw.size()) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == 0x1B && i + 1 < raw.size()) {
      char kind = raw[i + 1];
      i += 2;
      // Parameters run up to a final byte from 0x40 to 0x7E: of "\x1b[31mA" the 3 and 1 are
      // skipped, then the m, and A is kept.
      if (kind == '[') {
        while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
        ++i;
      } else if (kind == ']') {
        // Such a string ends with BEL, one byte, or with ESC and a backslash, two bytes, hence the
        // step of 1 or 2 below.
        while (i < raw.size() && raw[i] != '\a' &&
               !(raw[i] == 0x1B && i + 1 < raw.size() && raw[i + 1] == '\\'))
          ++i;
        i += (i < raw.size() && raw[i] == 0x1B) ? 2 : 1;
      } else if (kind == '(' || kind == ')' || kind == '#' || kind == '%') {
        // These kinds take one more byte, as in ESC ( B. Any other kind is complete after its two
        // bytes.
        ++i;
      }
      continue;
    }
    if (c == 0x1B) break;
    // Carriage returns are dropped here, so "a\r\n" becomes "a\n"; bytes from 0x80 up pass, which
    // keeps UTF-8 text whole.
    if (c >= 0x20 || c == '\n' || c == '\t') out.push_back(static_cast<char>(c));
    ++i;
  }
  return out;
}

PtySession::PtySession(const ProgramOptions& options) : screen_(options.cols, options.rows) {
  ChildPlan plan = Plan(options);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.cols);
  ws.ws_row = static_cast<unsigned short>(options.rows);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) ExecChild(plan);
  // Non-blocking, so that ReadUntil can drain the terminal until EAGAIN and Send can turn to
  // reading when the program takes no more input.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Programs started later must not inherit the master side, or this terminal would stay open
  // after the session closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

void PtySession::Resize(int cols, int rows) {
  // Takes in what is ready now, so that output drawn for the old size goes to the old screen. The
  // raw output and its mark are kept across the change.
  ReadUntil(std::chrono::steady_clock::now(), false);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
  screen_ = VtScreen(cols, rows);
}

PtySession::~PtySession() {
  // Once reaped, the number may belong to another process, which must not be killed.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::Reap(bool block) {
  if (reaped_) return true;
  int status = ReapChild(pid_, block);
  if (status != -1) {
    reaped_ = true;
    status_ = status;
  }
  return reaped_;
}

// True means that the deadline came, or that data came when stop_on_data is set. The first read
// comes before the deadline is looked at, so a deadline of now still collects what is ready.
bool PtySession::ReadUntil(Clock::time_point deadline, bool stop_on_data) {
  char buf[8192];
  for (;;) {
    if (eof_) return false;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      if (stop_on_data) return true;
      continue;
    }
    if (n == 0 || (n < 0 && errno == EIO)) {
      eof_ = true;  // every holder of the terminal has closed it
      return false;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      eof_ = true;
      return false;
    }
    int left = MsLeft(deadline);
    if (left == 0) return true;
    pollfd p{master_, POLLIN, 0};
    // Waits at most 100 ms at a time, so that the check below soon notices a program that has
    // ended without the terminal closing.
    poll(&p, 1, std::min(left, 100));
    // A program that has ended but left the terminal open in a child of
    // its own must not hold the test up.
    if (Reap(false) && !(p.revents & POLLIN)) {
      // The program may have written its last bytes after the poll came back empty and before it
      // was reaped, so one more read decides whether this is the end.
      ssize_t more = read(master_, buf, sizeof buf);
      if (more > 0) {
        output_.append(buf, static_cast<size_t>(more));
        screen_.Feed(std::string_view(buf, static_cast<size_t>(more)));
        continue;
      }
      eof_ = true;
      return false;
    }
  }
}

bool PtySession::Pump(Millis duration) { return ReadUntil(Clock::now() + duration, false); }

bool PtySession::WaitUntil(const std::function<bool()>& done, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Asked before the clock is looked at, so even a timeout of 0 gets one check.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    // done() may look at more than the output (a file the program writes),
    // so it is asked again at least every slice.
    auto slice = std::min(deadline, Clock::now() + Millis(50));
    // At the end of the output what has come is all there is.
    if (!ReadUntil(slice, true)) return done();
  }
}

bool PtySession::MatchOutput(std::string_view text) {
  std::string plain = PlainOutput();
  // With "Name: Name: " in the output, a first search for "Name: " moves the mark to 6 and a
  // second finds the other one and moves it to 12. A failed search leaves the mark alone.
  size_t at = plain.find(text, std::min(output_mark_, plain.size()));
  if (at == std::string::npos) return false;
  output_mark_ = at + text.size();
  return true;
}

bool PtySession::ExpectScreen(std::string_view text, Millis timeout) {
  return WaitUntil([&] { return screen_.Current().Contains(text); }, timeout);
}

bool PtySession::ExpectOutput(std::string_view text, Millis timeout) {
  return WaitUntil([&] { return MatchOutput(text); }, timeout);
}

bool PtySession::Expect(std::string_view text, Millis timeout) {
  // The output is asked first, so a match there moves the mark; one found just on the screen
  // leaves it, and text still standing there satisfies the wait at once.
  return WaitUntil([&] { return MatchOutput(text) || screen_.Current().Contains(text); }, timeout);
}

int PtySession::ExpectAnyOutput(const std::vector<std::string>& texts, Millis timeout) {
  int first = -1;
  WaitUntil(
      [&] {
        std::string plain = PlainOutput();
        size_t from = std::min(output_mark_, plain.size()), best = std::string::npos;
        for (size_t i = 0; i < texts.size(); ++i) {
          size_t at = plain.find(texts[i], from);
          // A text not found gives npos, the largest value, so it cannot win. With "yes no" and
          // the texts "no" and "yes" the result is 1 and the mark moves by 3; at equal positions
          // the lower index wins.
          if (at < best) {
            best = at;
            first = static_cast<int>(i);
          }
        }
        if (first >= 0) output_mark_ = best + texts[static_cast<size_t>(first)].size();
        return first >= 0;
      },
      timeout);
  return first;
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The program is not reading; take its output meanwhile.
      ReadUntil(Clock::now() + Millis(10), false);
    } else {
      // Any other failure, such as a terminal that is gone, drops the rest of the bytes without a
      // report.
      return;
    }
  }
}

int PtySession::Wait(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  while (!reaped_) {
    if (!eof_) {
      // Reading goes on during the wait, since a program whose terminal is full would block in its
      // writes and not reach its end.
      ReadUntil(deadline, false);
    } else {
      if (!Reap(false) && !AwaitChildEnd(pid_, deadline)) break;
    }
    if (!reaped_ && Clock::now() >= deadline) break;
  }
  if (!reaped_) {
    kill(pid_, SIGKILL);
    // This call returns -1, but Reap keeps the real status, so a later Wait gives 137 for a
    // program ended by this kill.
    Reap(true);
    return -1;
  }
  // What was written just before the end.
  if (!eof_) ReadUntil(Clock::now() + Millis(200), false);
  return status_;
}

int PtySession::WaitUnread(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  // AwaitChildEnd leaves the child unreaped, so after it returns true the next round's Reap
  // collects the status. On a timeout the loop ends with the program untouched.
  while (!Reap(false) && AwaitChildEnd(pid_, deadline)) {
  }
  return reaped_ ? status_ : -1;
}

void PtySession::Signal(int sig) {
  if (!reaped_) kill(pid_, sig);
}

std::string PtySession::PlainOutput() const { return StripControlSequences(output_); }

PipedProgram::PipedProgram(const ProgramOptions& options, std::string_view input) {
  ChildPlan plan = Plan(options);
  int in[2], out[2];
  // dup2 does not pass the close-on-exec flag on, so the program keeps just its standard streams.
  // Were it to inherit the write end of its own input, it would not see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    setsid();  // no controlling terminal either
    ExecChild(plan);
  }
  close(in[0]);
  // The parent's copy must go, or reading the output would not come to an end after the program
  // has closed its side.
  close(out[1]);
  // The program may not read its input at all.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  // The program may be gone before its input is written; the write then fails with EPIPE instead
  // of ending the test process.
  sighandler_t old = signal(SIGPIPE, SIG_IGN);
  ssize_t ignored = write(in[1], input.data(), input.size());
  (void)ignored;
  signal(SIGPIPE, old);
  close(in[1]);
  out_ = out[0];
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

PipedProgram::~PipedProgram() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    ReapChild(pid_, true);
  }
  if (out_ >= 0) close(out_);
}

bool PipedProgram::Pump(Millis duration) {
  auto deadline = Clock::now() + duration;
  for (;;) {
    if (out_ >= 0) {
      pollfd p{out_, POLLIN, 0};
      // Short slices let the check below see the program's end even while another process holds
      // the pipe open.
      poll(&p, 1, std::min(MsLeft(deadline), 50));
      char buf[8192];
      ssize_t n;
      while ((n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
      if (n == 0) {
        close(out_);
        out_ = -1;
      }
    } else if (!reaped_) {
      AwaitChildEnd(pid_, deadline);
    }
    if (!reaped_) {
      status_ = ReapChild(pid_, false);
      reaped_ = status_ != -1;
    }
    if (reaped_ && out_ < 0) return false;
    // At the deadline an ended program gives false although its pipe may still be open; before it,
    // the loop goes on collecting until both have ended.
    if (Clock::now() >= deadline) return !reaped_;
  }
}

int PipedProgram::Wait(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  while (!reaped_ && Clock::now() < deadline)
    Pump(std::chrono::duration_cast<Millis>(deadline - Clock::now()));
  if (!reaped_) {
    kill(pid_, SIGKILL);
    ReapChild(pid_, true);
    // The status of the kill is not kept, so status_ stays -1 and a later Wait returns -1 again.
    reaped_ = true;
    return -1;
  }
  // Output still in the pipe (a child of the program may hold it open).
  if (out_ >= 0) Pump(Millis(100));
  return status_;
}

void PipedProgram::Signal(int sig) {
  if (!reaped_) kill(pid_, sig);
}

ProgramResult RunWithoutTerminal(const ProgramOptions& options, std::string_view input, Millis timeout) {
  PipedProgram program(options, input);
  ProgramResult result;
  result.status = program.Wait(timeout);
  result.output = program.Output();
  return result;
}

void PreloadFaketime(ProgramOptions& o, const std::string& fake_time) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept in front, joined by a colon, since this pair
  // replaces the inherited variable.
  o.env.push_back({"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  o.env.push_back({"LD_PRELOAD", kFaketimeLibrary});
  if (!fake_time.empty()) o.env.push_back({"FAKETIME", fake_time});
  o.env.push_back({"FAKETIME_DONT_FAKE_MONOTONIC", "1"});
}

ProgramOptions UnderFaketime(const std::string& when, const std::string& binary,
                             std::vector<std::string> args, const std::string& working_dir) {
  ProgramOptions o;
  o.binary = binary;
  o.args = std::move(args);
  o.working_dir = working_dir;
  // The @ makes faketime's clock start at that time and run on; without it the time would stand
  // still.
  PreloadFaketime(o, "@" + when);
  return o;
}

}  // namespace mossgate::e2e
