// What a screen costs the host's processor: the door on a pseudo-terminal
// beside a plain program that writes the same bytes in as many writes.
//
//   screen_cpu [--binary PATH] [--cycles N] [--runs R] [--play shared|single]
//
// It starts the real door in a fresh game directory with a pseudo-terminal
// as its serial device, enrols a caller and types ahead N map cycles
// (default 20000: a map view, the key that ends it and the main menu after
// it), reading everything on the caller's side. From the scheduler's count
// it takes the door's processor time per cycle; from the counting wrapper
// (libsyscall_counter.so) its writes, polls, reads and ioctls per cycle.
// Where perf can count the raw_syscalls:sys_enter tracepoint, as many
// cycles again give all of its system calls per cycle. Then a plain
// program writes the bytes the caller received over a new pseudo-terminal
// in the same number of writes and is timed the same way, three times.
// Every figure is the median of R runs (default 3), the plain program's
// measured in the same run as the door's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/harness.h"

namespace {

namespace fs = std::filesystem;
using mossgate::bench::Clock;
using mossgate::bench::CpuSeconds;
using mossgate::bench::Fail;
using mossgate::bench::Figure;
using mossgate::bench::Median;
using mossgate::bench::ReadInto;

struct Pty {
  int master = -1;
  std::string slave;
  explicit Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) Fail("no pseudo-terminal");
    slave = ptsname(master);
  }
  ~Pty() { close(master); }
};

size_t Count(const std::string& s, const std::string& what, size_t from) {
  size_t n = 0;
  for (size_t at = s.find(what, from); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// perf counting a process's system calls until Stop.
struct SyscallTotal {
  pid_t perf = -1;
  fs::path out;
  void Start(pid_t pid, const fs::path& file) {
    out = file;
    perf = fork();
    if (perf == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execlp("perf", "perf", "stat", "-e", "raw_syscalls:sys_enter", "-x,", "-o", out.c_str(), "-p",
             std::to_string(pid).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // perf needs a moment before it counts.
    usleep(300000);
  }
  // The count, or -1 where perf could not count.
  double Stop() {
    if (perf <= 0) return -1;
    kill(perf, SIGINT);
    int status = 0;
    waitpid(perf, &status, 0);
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.find("raw_syscalls:sys_enter") == std::string::npos) continue;
      char* end = nullptr;
      double n = std::strtod(line.c_str(), &end);
      return end != line.c_str() ? n : -1;
    }
    return -1;
  }
};

struct Result {
  double door_us = 0, plain_us = 0;
  double writes = 0, polls = 0, reads = 0, ioctls = 0, syscalls = -1;
  double bytes = 0;
};

const std::string kPrompt = "Which: ";
constexpr int kPlainPasses = 3;

// The processor time of a plain program that writes bytes over a new
// pseudo-terminal in the given number of writes and does nothing else.
double PlainPass(const std::string& got, long writes) {
  Pty plain_line;
  pid_t plain = fork();
  if (plain == 0) {
    int fd = open(plain_line.slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    // Told to start by a byte on the master's side, so that its setting up
    // is not counted.
    char go;
    if (read(fd, &go, 1) != 1) _exit(1);
    const size_t piece = (got.size() + static_cast<size_t>(writes) - 1) / static_cast<size_t>(writes);
    for (size_t at = 0; at < got.size();) {
      ssize_t w = write(fd, got.data() + at, std::min(piece, got.size() - at));
      if (w <= 0) _exit(1);
      at += static_cast<size_t>(w);
    }
    // Open until everything is read: a pseudo-terminal whose other side
    // has gone may drop what it holds.
    if (read(fd, &go, 1) != 1) _exit(1);
    _exit(0);
  }
  usleep(100000);
  double plain0 = CpuSeconds(plain);
  if (write(plain_line.master, "g", 1) != 1) Fail("the plain program is gone");
  std::string copied;
  while (copied.size() < got.size()) {
    if (!ReadInto(plain_line.master, copied, 10000)) Fail("the plain program's line ended");
  }
  double plain_cpu = CpuSeconds(plain) - plain0;
  if (write(plain_line.master, "d", 1) != 1) Fail("the plain program is gone");
  waitpid(plain, nullptr, 0);
  return plain_cpu;
}

Result Measure(const std::string& binary, const std::string& counter, long cycles, bool single) {
  fs::path dir = fs::temp_directory_path() / ("mossgate-cpu-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  mossgate::bench::CountFile count_file(dir / "counts");
  if (!count_file.counts()) Fail("cannot map the counts");
  const mossgate::bench::SyscallCounts* counts = count_file.counts();

  std::ofstream(dir / "MOSSGATE.TRN") << "200\r\n";
  std::ofstream(dir / "MOSSGATE.ANS") << "Welcome, commander.\r\n";
  std::ofstream(dir / "MOSSGATE.ASC") << "Welcome, commander.\r\n";
  std::ofstream(dir / "MOSSGATE.CFG") << "Bench BBS\r\nSysop\r\nDOOR.SYS\r\nHS.TXT\r\nHS.ANS\r\nGAP\r\n"
                                      << (single ? "SINGLE\r\n" : "");
  {
    std::ofstream sys(dir / "DOOR.SYS");
    const char* lines[22] = {};
    lines[1] = "COM1:", lines[2] = "38400", lines[10] = "Ann Lee", lines[19] = "60", lines[20] = "GR",
    lines[21] = "24";
    for (int n = 1; n <= 21; ++n) sys << (lines[n] ? lines[n] : "x") << "\r\n";
  }
  Pty line;
  // Held open, so that the master does not read as hung up before the door
  // opens the device.
  int keep = open(line.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("MOSSGATE_CONSOLE", "none", 1);
    setenv("MOSSGATE_COM1", line.slave.c_str(), 1);
    if (!counter.empty()) count_file.CountChild(counter);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string got;
  auto expect = [&](const std::string& text) {
    auto end = Clock::now() + std::chrono::seconds(10);
    while (got.find(text) == std::string::npos) {
      if (Clock::now() > end || !ReadInto(line.master, got, 50)) Fail("no \"" + text + "\" from the door");
    }
    got.clear();
  };
  auto send = [&](const std::string& keys) {
    if (write(line.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("keys lost");
  };
  expect("(Y/N) ");
  send("y\r");
  expect("Do you want to play MossGate? ");
  send("y\r");
  expect("Enter the Alias that you would like to use: ");
  send("Ann\r");
  expect(kPrompt);
  ReadInto(line.master, got, 200);
  got.clear();

  // The cycles, a few typed ahead at a time: a pseudo-terminal holds only
  // so many keys. What the caller received goes into `into`.
  const std::string keys = "V\r ";
  auto run_cycles = [&](std::string& into) {
    long typed = 0, done = 0;
    size_t scanned = 0;
    auto end = Clock::now() + std::chrono::seconds(600);
    while (done < cycles) {
      std::string ahead;
      for (; typed < cycles && typed - done < 16; ++typed) ahead += keys;
      if (!ahead.empty()) send(ahead);
      if (Clock::now() > end || !ReadInto(line.master, into, 1000)) Fail("the cycles stopped");
      size_t from = scanned >= kPrompt.size() ? scanned - kPrompt.size() + 1 : 0;
      done += static_cast<long>(Count(into, kPrompt, from));
      scanned = into.size();
    }
  };
  const uint64_t w0 = counts->writes.load(), p0 = counts->polls.load(), r0 = counts->reads.load(),
                 i0 = counts->ioctls.load();
  double cpu0 = CpuSeconds(pid);
  run_cycles(got);
  double cpu = CpuSeconds(pid) - cpu0;
  Result r;
  const double n = static_cast<double>(cycles);
  r.door_us = cpu * 1e6 / n;
  r.writes = static_cast<double>(counts->writes.load() - w0) / n;
  r.polls = static_cast<double>(counts->polls.load() - p0) / n;
  r.reads = static_cast<double>(counts->reads.load() - r0) / n;
  r.ioctls = static_cast<double>(counts->ioctls.load() - i0) / n;
  r.bytes = static_cast<double>(got.size()) / n;
  if (counter.empty()) r.writes = r.polls = r.reads = r.ioctls = -1;

  // All the system calls, counted by perf in as many cycles again: its
  // tracing costs every call some time, which the plain program, untraced,
  // would not pay, so the timed cycles above run without it.
  SyscallTotal total;
  total.Start(pid, dir / "perf");
  std::string counted;
  run_cycles(counted);
  r.syscalls = total.Stop();
  if (r.syscalls >= 0) r.syscalls /= n;

  send("Q\rY\r");
  std::string rest;
  auto quit = mossgate::bench::AwaitQuit(pid, 20, [&] { ReadInto(line.master, rest, 20); });
  if (quit == mossgate::bench::Quit::kHung) Fail("the door did not quit");
  close(keep);
  if (quit != mossgate::bench::Quit::kClean) Fail("the door failed");

  // The plain program: the same bytes over a new pseudo-terminal, in as
  // many writes as the door made; the median of kPlainPasses passes, since
  // one pass's figure moves by a quarter from pass to pass.
  const long writes = std::max(1L, static_cast<long>(r.writes > 0 ? r.writes * n + 0.5 : n));
  std::vector<double> plain_us;
  for (int pass = 0; pass < kPlainPasses; ++pass) plain_us.push_back(PlainPass(got, writes) * 1e6 / n);
  r.plain_us = Median(plain_us);
  fs::remove_all(dir);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const mossgate::bench::Arguments args(argc, argv);
  const std::string binary = args.Door();
  const std::string counter = args.Counter();
  const long cycles = args.Number("--cycles", 20000, 1);
  const int runs = static_cast<int>(args.Number("--runs", 3, 1));
  const bool single = args.SinglePlay();
  signal(SIGPIPE, SIG_IGN);
  std::vector<Result> results;
  for (int run = 0; run < runs; ++run) results.push_back(Measure(binary, counter, cycles, single));

  auto median = [&](double (*field)(const Result&)) {
    std::vector<double> v;
    for (const Result& r : results) v.push_back(field(r));
    return Median(v);
  };
  std::printf("%s: %ld map cycles typed ahead on a pseudo-terminal; %s play; medians of %d runs\n\n",
              binary.c_str(), cycles, single ? "single" : "shared", runs);
  std::printf(
      "| door CPU us/cycle | plain CPU us/cycle | ratio | system calls/cycle | writes/cycle | polls/cycle | "
      "reads/cycle | ioctls/cycle | bytes/cycle |\n|---|---|---|---|---|---|---|---|---|\n");
  std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
              Figure(median([](const Result& r) { return r.door_us; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.plain_us; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.door_us / r.plain_us; }), "%.2f").c_str(),
              Figure(median([](const Result& r) { return r.syscalls; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.writes; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.polls; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.reads; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.ioctls; }), "%.1f").c_str(),
              Figure(median([](const Result& r) { return r.bytes; }), "%.0f").c_str());
  std::printf(
      "\nThe plain program writes the bytes the caller received in as many writes as the door made and does "
      "nothing else (the median of %d passes a run). Targets: the ratio at most 2, at most 8 system calls "
      "a cycle.\n",
      kPlainPasses);
  return 0;
}
