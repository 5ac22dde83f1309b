#include "app/linux_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/linux_serial.h"
#include "door/door.h"
#include "door/drop_file.h"
#include "flow/command_line.h"
#include "flow/main_program.h"
#include "flow/sysop.h"
#include "os/flock_lock.h"
#include "os/memory_console.h"
#include "os/plain_console.h"
#include "os/poll_wait.h"
#include "os/posix_clock.h"
#include "os/posix_files.h"
#include "os/screen_text.h"
#include "os/skeleton_dir.h"
#include "os/socket_device.h"
#include "os/sodium_signatures.h"
#include "os/stdio_device.h"
#include "os/sysop_shell.h"
#include "os/terminal_console.h"
#include "os/terminal_signals.h"
#include "os/tty_device.h"
#include "platform/program_exit.h"
#include "platform/random.h"

namespace mossgate {

namespace {

std::string GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file is the door's own standard input or output.
bool IsStandardIo(const struct stat& line) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && SameFile(line, st)) return true;
  }
  return false;
}

// Whether the terminal the door was started on belongs to the sysop: only
// in the local game, and when the caller's line is plainly somewhere else.
// When in doubt it is the caller's.
bool TerminalIsTheSysops(const CallerLine& line) {
  struct stat st {};
  switch (line.kind) {
    case CallerLine::Kind::kLocalGame: return true;
    case CallerLine::Kind::kSerialPort:
      if (CallerOnStandardIo(1, GetEnv) || CallerOnStandardIo(2, GetEnv)) return false;
      if (line.number != 1 && line.number != 2) return false;
      {
        std::string path = TtyPathForPort(line.number, GetEnv);
        // /dev/tty is whatever terminal the door was started on.
        return path != "/dev/tty" && stat(path.c_str(), &st) == 0 && !IsStandardIo(st);
      }
    case CallerLine::Kind::kDescriptor:
      // Anything but a socket puts the caller on standard input and output.
      return line.number > STDERR_FILENO && IsSocketDescriptor(line.number) && fstat(line.number, &st) == 0 &&
             !IsStandardIo(st);
    case CallerLine::Kind::kStandardIo:
    case CallerLine::Kind::kUnknown: return false;
  }
  return false;
}

// The terminal when the door has one to itself, and MOSSGATE_CONSOLE=none
// does not ask to leave it alone: drawn with curses where the terminal type
// allows, else as plain text.
std::unique_ptr<LinuxConsole> MakeConsole(bool sysops_terminal, bool utf8) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || !sysops_terminal ||
      GetEnv("MOSSGATE_CONSOLE") == "none") {
    return std::make_unique<MemoryConsole>();
  }
  std::string term = GetEnv("TERM");
  if (term.empty() || term == "dumb") return std::make_unique<PlainConsole>(utf8);
  try {
    return std::make_unique<TerminalConsole>(utf8);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mossgate: %s; the local screen is plain text\n", e.what());
  }
  return std::make_unique<PlainConsole>(utf8);
}

// After the terminal is back: the sysop sees the last screen's lines, and a
// developer may ask for the whole screen in a file.
void Finish(LinuxConsole& console, bool utf8) {
  console.Close();
  if (console.UsesTerminal()) {
    std::string rows = ScreenRowsText(console.LastShown(), utf8);
    std::fwrite(rows.data(), 1, rows.size(), stdout);
    std::fflush(stdout);
  }
  std::string dump_path = GetEnv("MOSSGATE_SCREEN_DUMP");
  if (!dump_path.empty()) {
    std::ofstream out(dump_path, std::ios::binary | std::ios::trunc);
    out << ScreenDump(console.LastShown());
  }
}

void Print(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

// A line of the sysop's answer, without its end; false at the end of the
// input with nothing read. (Through stdio rather than std::cin: the
// standard streams' set-up would cost every door a third of a megabyte.)
bool ReadLine(std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

int RunSysopCommand(const CommandLine& command) {
  PosixClock clock;
  PosixFiles files;
  Pcg32Random random;
  random.Seed(clock.Ticks());
  FlockLock game_lock;
  PosixProcesses processes;
  SodiumSignatures signatures;
  SysopPlatform p{files,
                  clock,
                  random,
                  game_lock,
                  [](const std::string& t) { Print(stdout, t); },
                  [](const std::string& t) { Print(stderr, t); },
                  &processes,
                  &signatures};
  bool changes = command.command == Command::kReset || command.command == Command::kRemove;
  if (changes && !command.yes) {
    // Asked on the sysop's terminal; from a script or cron, --yes is the
    // answer given in advance, and without it nothing is done.
    if (!isatty(STDIN_FILENO)) {
      Print(stderr, std::string("mossgate: ") + (command.command == Command::kReset ? "reset" : "remove") +
                        " asks first, and there is no terminal to ask on: add --yes to do it unasked\n" +
                        UsageText());
      return 2;
    }
    p.confirm = [](const std::string& question) {
      Print(stdout, question);
      std::string answer;
      if (!ReadLine(answer)) Print(stdout, "\n");
      return IsYes(answer);
    };
  }
  switch (command.command) {
    case Command::kInit: return InitGameFolder(p, SkeletonDirs(), command.operand);
    case Command::kReset: return ResetGame(p, command.backup);
    case Command::kPlayers: return PrintPlayers(p);
    case Command::kRemove: return RemovePlayer(p, command.operand);
    case Command::kCheck: return CheckGameFolder(p);
    case Command::kLeague: return LeagueCommand(p, command.operand);
    default: return 2;
  }
}

int RunDoor(const std::vector<std::string>& args, const std::string& charset);

}  // namespace

int RunOnLinux(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Decided before anything is opened: the help, the version and a
  // mistyped option touch no file.
  CommandLine command = ParseCommandLine(args);
  switch (command.command) {
    case Command::kPlay: return RunDoor(command.door_args, command.charset);
    case Command::kHelp: Print(stdout, UsageText()); return 0;
    case Command::kVersion: Print(stdout, VersionText()); return 0;
    case Command::kUsageError: Print(stderr, "mossgate: " + command.error + "\n" + UsageText()); return 2;
    default: return RunSysopCommand(command);
  }
}

namespace {

int RunDoor(const std::vector<std::string>& args, const std::string& charset) {
  InstallSignalHandlers();
  PosixClock clock;
  PosixFiles files;
  Pcg32Random random;
  bool utf8 = UseLocaleCharset();
  std::unique_ptr<LinuxConsole> console =
      MakeConsole(TerminalIsTheSysops(PeekCallerLine(files, args, kConfigFile)), utf8);
  int status = 1;
  // Said on standard error once the terminal is back.
  std::string told;
  try {
    std::unique_ptr<SerialPort> serial = MakeLinuxSerialPort(clock, GetEnv);
    PollWait wait(*console, *serial);
    FlockLock game_lock;
    PosixProcesses processes;
    SodiumSignatures signatures;
    Platform platform{
        {clock, *console, wait, files, *serial, args, GetEnv,
         [&told](const std::string& line) { told += line + "\n"; }, RunSysopShell, CurrentFolder(), charset},
        random,
        &game_lock,
        &processes,
        &signatures};
    status = RunProgram(platform);
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    console->Close();
    std::fprintf(stderr, "mossgate: %s\n", e.what());
    status = 1;
  } catch (...) {
    console->Close();
    std::fprintf(stderr, "mossgate: stopped by an unexpected error\n");
    status = 1;
  }
  Finish(*console, utf8);
  Print(stderr, told);
  return status;
}

}  // namespace

}  // namespace mossgate
