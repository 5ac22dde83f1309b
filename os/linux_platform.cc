#include "os/linux_platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flow/main_program.h"
#include "os/linux_serial.h"
#include "os/memory_console.h"
#include "os/poll_wait.h"
#include "os/posix_clock.h"
#include "os/posix_files.h"
#include "os/screen_text.h"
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

// The terminal when the door has one; MOSSGATE_CONSOLE=none keeps it off
// the terminal (for hosts where standard input and output are the
// caller's line).
std::unique_ptr<LinuxConsole> MakeConsole() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && GetEnv("MOSSGATE_CONSOLE") != "none") {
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
  std::unique_ptr<LinuxConsole> console = MakeConsole();
  int status = 1;
  try {
    std::unique_ptr<SerialPort> serial = MakeLinuxSerialPort(clock, GetEnv);
    PollWait wait(*console, *serial);
    Platform platform{clock, *console, wait, files, *serial, random,
                      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), GetEnv};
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
