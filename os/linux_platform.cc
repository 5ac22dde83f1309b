#include "os/linux_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/door32.h"
#include "flow/main_program.h"
#include "os/flock_lock.h"
#include "os/linux_serial.h"
#include "os/memory_console.h"
#include "os/poll_wait.h"
#include "os/posix_clock.h"
#include "os/posix_files.h"
#include "os/screen_text.h"
#include "os/socket_device.h"
#include "os/stdio_device.h"
#include "os/terminal_console.h"
#include "os/terminal_signals.h"
#include "platform/program_exit.h"
#include "platform/random.h"

namespace mossgate {

namespace {

std::string GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

// Whether the caller's inherited line is the terminal on standard input
// and output (a telnet host that runs the door on the caller's terminal).
bool LineIsOurTerminal(std::optional<int> line) {
  if (!line) return false;
  if (*line <= STDOUT_FILENO) return true;
  // Anything but a socket puts the caller on standard input and output.
  if (!IsSocketDescriptor(*line)) return true;
  struct stat a {
  }, b{};
  if (fstat(*line, &a) != 0 || fstat(STDIN_FILENO, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The terminal when the door has one to itself. It is left alone when the
// caller is on it, and when MOSSGATE_CONSOLE=none asks for that.
std::unique_ptr<LinuxConsole> MakeConsole(bool caller_on_terminal) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !caller_on_terminal &&
      GetEnv("MOSSGATE_CONSOLE") != "none") {
    try {
      return std::make_unique<TerminalConsole>();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mossgate: %s; the local screen stays dark\n", e.what());
    }
  }
  return std::make_unique<MemoryConsole>();
}

// After the terminal is back: the sysop sees the last screen's lines, and a
// developer may ask for the whole screen in a file.
void Finish(LinuxConsole& console) {
  console.Close();
  if (console.UsesTerminal()) {
    std::string rows = ScreenRowsUtf8(console.LastShown());
    std::fwrite(rows.data(), 1, rows.size(), stdout);
    std::fflush(stdout);
  }
  std::string dump_path = GetEnv("MOSSGATE_SCREEN_DUMP");
  if (!dump_path.empty()) {
    std::ofstream out(dump_path, std::ios::binary | std::ios::trunc);
    out << ScreenDump(console.LastShown());
  }
}

}  // namespace

int RunOnLinux(int argc, char** argv) {
  InstallSignalHandlers();
  PosixClock clock;
  PosixFiles files;
  Pcg32Random random;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // MOSSGATE_COM1=stdio (or COM2): the drop file's port is the terminal.
  bool stdio_line = !LocalParameter(args) && (CallerOnStandardIo(1, GetEnv) || CallerOnStandardIo(2, GetEnv));
  std::unique_ptr<LinuxConsole> console =
      MakeConsole(stdio_line || LineIsOurTerminal(PeekInheritedLine(files, args, kConfigFile)));
  int status = 1;
  try {
    std::unique_ptr<SerialPort> serial = MakeLinuxSerialPort(clock, GetEnv);
    PollWait wait(*console, *serial);
    FlockLock game_lock;
    Platform platform{{clock, *console, wait, files, *serial, args, GetEnv}, random, &game_lock};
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
  Finish(*console);
  return status;
}

}  // namespace mossgate
