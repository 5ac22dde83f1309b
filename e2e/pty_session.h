// Drives a real program in a pseudo-terminal, the way a sysop at a
// terminal would: start it in a directory with arguments and environment,
// wait for text to appear, type, and collect its exit status. Every wait
// has a deadline, and a program still running when the session object goes
// away is killed, so a test never hangs.
//
//   TempDir dir;
//   dir.Write("MOSSGATE.CFG", "...");
//   PtySession s({.binary = MOSSGATE_BINARY, .args = {"L"}, .working_dir = dir.path()});
//   ASSERT_TRUE(s.Expect("Enter your Name: "));
//   s.Send("Tester\r");
//   EXPECT_EQ(s.Wait(), 0);
//
// What the program wrote is kept three ways: the raw bytes (Output), the
// bytes with control sequences removed (PlainOutput), and the screen as a
// terminal would show it (Screen, see vt_screen.h). Keys are bytes: "\r"
// is Enter, "\x1bOP" is F1 on xterm, "\x1b[20~" F9, "\x1b[21~" F10.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vt_screen.h"

namespace mossgate::e2e {

using Millis = std::chrono::milliseconds;

// A bound on how soon the program does something, in this build: the
// sanitizers make it some times slower, and a busy machine more so, which
// a test of promptness must not take for a fault.
constexpr Millis Scaled(Millis bound) { return bound * MOSSGATE_E2E_SLOWDOWN; }

struct ProgramOptions {
  std::string binary;
  std::vector<std::string> args;  // without the program name
  std::string working_dir = ".";
  // Set in the child on top of the inherited environment; an empty value
  // removes the variable. TERM is xterm-256color unless given here, and
  // LINES and COLUMNS are removed so the window size rules.
  std::vector<std::pair<std::string, std::string>> env;
  int cols = 80;
  int rows = 25;
};

// Runs binary with args under faketime, its clock starting at `when`
// ("2026-03-14 10:00:00"), in working_dir. faketime's library is preloaded
// into the program itself: the faketime command would run it as a child,
// keep a semaphore per run that a killed run leaves behind, and fail once
// a new run's process number meets an old one. The library comes ahead of
// a sanitizer's runtime, so the sanitizer is told not to mind.
ProgramOptions UnderFaketime(const std::string& when, const std::string& binary,
                             std::vector<std::string> args, const std::string& working_dir);
// Where the build found it.
inline const char kFaketimeLibrary[] = MOSSGATE_FAKETIME_LIBRARY;

// Preloads faketime's library into the program with FAKETIME set to
// fake_time ("2026-03-15 10:00:00" stands still, "+0 x20" runs twenty
// times as fast); with it empty the library looks for its time elsewhere (see
// clock_file.h). The monotonic clock stays real, so that every wait still
// ends.
void PreloadFaketime(ProgramOptions& options, const std::string& fake_time);

// faketime's library keeps two files in /dev/shm named by the process
// number, and removes them when the program exits. A program ended by a
// signal leaves them, and a later program given the same number cannot
// start. These remove them: for a process that has ended but is not yet
// reaped, or for the calling process itself, so never those of a process
// that is alive.
void RemoveFaketimeFiles(pid_t pid);

// Waits for the end of a child, at once or until it ends: its exit
// status, 128 + the signal number when a signal ended it, or -1 while it
// runs. The child's faketime files go before it is reaped, while its
// number cannot be another's yet. Every child of the harness ends here.
int ReapChild(pid_t pid, bool block);

// Waits until a child has ended (without reaping it) or the deadline
// passes; true when it has ended. It wakes as the child ends, through a
// pidfd; only where the kernel refuses one does it look every 10 ms.
bool AwaitChildEnd(pid_t pid, std::chrono::steady_clock::time_point deadline);

class PtySession {
 public:
  // Starts the program. Throws std::runtime_error when it cannot.
  explicit PtySession(const ProgramOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads the program's output until done() holds, asking it whenever
  // output comes and at least every 50 ms; false when the deadline passes
  // or the output ends first. Every Expect is this wait.
  bool WaitUntil(const std::function<bool()>& done, Millis timeout = Millis(5000));
  // Waits until text is on the screen (anywhere in a row, blanks count) or
  // in the plain output after the end of the last match there.
  bool Expect(std::string_view text, Millis timeout = Millis(5000));
  // The same on the screen alone, or in the plain output alone.
  bool ExpectScreen(std::string_view text, Millis timeout = Millis(5000));
  bool ExpectOutput(std::string_view text, Millis timeout = Millis(5000));
  // Waits for whichever of texts comes first in the plain output after the
  // last match: its index, or -1 when none came before the deadline or the
  // end.
  int ExpectAnyOutput(const std::vector<std::string>& texts, Millis timeout = Millis(5000));

  // Types bytes at the program.
  void Send(std::string_view bytes);

  // Reads output for the given time (or until the program closes the
  // terminal). False once the output has ended.
  bool Pump(Millis duration);

  // Waits for the end of the program and returns its exit status, 128 +
  // the signal number when a signal ended it, or -1 when the deadline
  // passed (the program is then killed).
  int Wait(Millis timeout = Millis(5000));

  // Waits for the end of the program without reading its output, as a
  // caller who has stopped reading would: the exit status, or -1 when the
  // deadline passes (the program then runs on).
  int WaitUnread(Millis timeout);

  // Sends a signal to the program.
  void Signal(int sig);

  // Gives the terminal a new size, as a window being resized does: the
  // program gets SIGWINCH, and the emulated screen starts blank at the new
  // size (a program that follows the resize draws it all again).
  void Resize(int cols, int rows);

  pid_t pid() const { return pid_; }
  bool running() const { return !reaped_; }
  // The terminal's master side, e.g. for tcgetattr; -1 after the end.
  int master_fd() const { return master_; }

  const std::string& Output() const { return output_; }
  std::string PlainOutput() const;
  const VtScreen& Screen() const { return screen_; }

 private:
  // Reads what is ready until the deadline; false at end of output.
  bool ReadUntil(std::chrono::steady_clock::time_point deadline, bool stop_on_data);
  // True, and the mark moved past it, when text is in the plain output
  // after the mark.
  bool MatchOutput(std::string_view text);
  bool Reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  bool eof_ = false;
  bool reaped_ = false;
  int status_ = -1;
  std::string output_;
  size_t output_mark_ = 0;  // plain-output offset after the last match
  VtScreen screen_;
};

// For output that is held back: pumps a slice at a time until the size
// of what arrived has stayed the same for `still`, so that whatever was on
// its way has come, whatever the machine's load; false when the deadline
// passes first (the output never stopped).
bool WaitUntilStill(const std::function<size_t()>& size, const std::function<void(Millis)>& pump,
                    Millis still, Millis timeout = Millis(10000));

// For a caller who has stopped reading fd: waits until what waits there
// unread has stayed the same for `still`, so that the program is held on
// its way to him; false when it still grows at the deadline.
bool WaitUntilHeld(int fd, Millis still = Millis(300), Millis timeout = Millis(10000));

// The raw bytes without escape and control sequences (line ends kept).
std::string StripControlSequences(std::string_view raw);

// A program with no terminal at all, as a BBS may start a door in the
// background: standard input is a pipe that is closed once input is
// written, standard output and error go into one pipe, and the program has
// no controlling terminal.
class PipedProgram {
 public:
  // Starts the program. Throws std::runtime_error when it cannot.
  explicit PipedProgram(const ProgramOptions& options, std::string_view input = {});
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Collects output for the given time; false once the program has ended.
  bool Pump(Millis duration);
  // As PtySession::Wait.
  int Wait(Millis timeout = Millis(5000));
  void Signal(int sig);
  pid_t pid() const { return pid_; }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string output_;
};

struct ProgramResult {
  int status = -1;  // as PtySession::Wait
  std::string output;
};
// Runs a PipedProgram to its end.
ProgramResult RunWithoutTerminal(const ProgramOptions& options, std::string_view input = {},
                                 Millis timeout = Millis(5000));

}  // namespace mossgate::e2e
