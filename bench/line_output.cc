// What the door's output costs on each kind of caller's line, beside a
// plain copy of the same bytes over the same kind of line.
//
//   line_output [--binary PATH] [--screens N] [--runs R] [--play shared|single]
//
// For each line kind (a pseudo-terminal the door opens as its serial
// device, pipes on the door's standard input and output, the slave of a
// pseudo-terminal as both, a socketpair and a TCP connection over loopback
// with TCP_NODELAY, both handed over as a DOOR32.SYS telnet socket) it
// starts the real door in a fresh game directory, enrols a caller, and
// types keys ahead through N screens (default 2000): map views, the sectors
// around the fleet, the rankings and the empire's status, each back to the
// main menu, reading everything on the caller's side. Then 100 map views
// alone, then a key and a backspace 200 times at the menu prompt, timing
// each echo, and the caller quits.
//
// Per line it prints the door's throughput and `cat` of the very bytes the
// caller received over a new line of the same kind (the median of five),
// and their ratio; a copy of the same bytes that keeps to the line's
// limits (CopyWithinTheLimits) and its ratio to cat; the most the door
// could carry from its own processor time; the door's write/send, poll,
// read/recv and ioctl calls per screen (from the counting wrapper
// libsyscall_counter.so, loaded with LD_PRELOAD); its processor time per
// screen; its writes and, on TCP, the segments that
// carried data per map view; the time from a key's arrival to its echo
// (from writing the key to reading the echo, median and 99th percentile);
// and the door's peak memory before it quits (VmHWM). Every figure is the
// median of R runs (default 3).
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "door/serial/serial_driver.h"
#include "os/loopback_tcp.h"
#include "os/output_gauge.h"
#include "os/socket_device.h"

namespace {

namespace fs = std::filesystem;
using mossgate::bench::Clock;
using mossgate::bench::CpuSeconds;
using mossgate::bench::DataSegments;
using mossgate::bench::Fail;
using mossgate::bench::Figure;
using mossgate::bench::Median;
using mossgate::bench::Percentile;
using mossgate::bench::Since;
using mossgate::bench::SyscallCounts;

// One line as the door and the caller see it.
struct Line {
  int caller = -1;       // the caller's side: output arrives here, keys go here
  int caller_keys = -1;  // where keys go when apart from caller (pipes)
  int door_in = -1, door_out = -1;
  int door_socket = -1;  // handed over as descriptor 3
  std::string device;    // the serial device the door opens, if any

  void Close() {
    for (int* fd : {&caller, &caller_keys, &door_in, &door_out, &door_socket}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  int KeysFd() const { return caller_keys >= 0 ? caller_keys : caller; }
  // The descriptor a plain copy writes to.
  int CopyTarget() const { return door_socket >= 0 ? door_socket : door_out; }
};

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

Line PseudoTerminal() {
  Line l;
  l.caller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (l.caller < 0 || grantpt(l.caller) != 0 || unlockpt(l.caller) != 0) Fail("no pseudo-terminal");
  l.device = ptsname(l.caller);
  // For the plain copy; the door opens the device by name.
  l.door_out = open(l.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  MakeRaw(l.door_out);
  return l;
}

// The door on its standard input and output, both the slave of a
// pseudo-terminal, as a host that starts it with forkpty hands it over.
Line StdioTerminal() {
  Line l = PseudoTerminal();
  l.device.clear();
  l.door_in = dup(l.door_out);
  return l;
}

Line Pipes() {
  int keys[2], screens[2];
  if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(screens, O_CLOEXEC) != 0) Fail("no pipes");
  Line l;
  l.door_in = keys[0];
  l.caller_keys = keys[1];
  l.door_out = screens[1];
  l.caller = screens[0];
  return l;
}

Line SocketPair() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Fail("no socketpair");
  Line l;
  l.door_socket = sv[0];
  l.caller = sv[1];
  return l;
}

Line Tcp() {
  mossgate::LoopbackTcp tcp(0);
  if (tcp.door < 0) Fail("no TCP connection");
  Line l;
  l.door_socket = tcp.door;
  l.caller = tcp.caller;
  tcp.Release();
  int one = 1;
  setsockopt(l.caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return l;
}

struct Kind {
  const char* name;
  Line (*make)();
};

const Kind kKinds[] = {
    {"pseudo-terminal", PseudoTerminal}, {"stdio pipes", Pipes}, {"stdio pseudo-terminal", StdioTerminal},
    {"socketpair", SocketPair},          {"TCP loopback", Tcp},
};

// The caller's side of a running door: everything it received, and the
// main menu prompts among it.
class Caller {
 public:
  explicit Caller(const Line& line) : line_(line) {}

  // Reads what is there within ms; false at the end of the line.
  bool Read(int ms) {
    size_t from = got.size() >= kPrompt.size() ? got.size() - kPrompt.size() + 1 : 0;
    if (!mossgate::bench::ReadInto(line_.caller, got, ms)) return false;
    for (size_t at = got.find(kPrompt, from); at != std::string::npos; at = got.find(kPrompt, at + 1))
      ++prompts;
    return true;
  }
  void Expect(const std::string& text, int ms = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (got.find(text, seen_) == std::string::npos) {
      if (Clock::now() > end || !Read(50)) Fail("no \"" + text + "\" from the door");
    }
    seen_ = got.find(text, seen_) + text.size();
  }
  void Send(const std::string& keys) {
    if (write(line_.KeysFd(), keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      Fail("keys lost");
  }
  // Reads until prompts reaches n, with keys typed ahead.
  void Screens(long n, const std::vector<std::string>& cycle, int ahead) {
    long typed = prompts;
    size_t next = 0;
    auto end = Clock::now() + std::chrono::seconds(600);
    while (prompts < n) {
      std::string keys;
      while (typed < n && typed - prompts < ahead) {
        keys += cycle[next];
        next = (next + 1) % cycle.size();
        ++typed;
      }
      if (!keys.empty()) Send(keys);
      if (Clock::now() > end || !Read(1000)) Fail("the screens stopped");
    }
    seen_ = got.size();
  }

  std::string got;
  long prompts = 0;

 private:
  inline static const std::string kPrompt = "Which: ";
  const Line& line_;
  size_t seen_ = 0;
};

// The door's peak memory in KB, from the kernel's count since its exec.
long PeakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "VmHWM:" && in >> kb) return kb;
  }
  return 0;
}

struct Counts {
  uint64_t writes = 0, polls = 0, reads = 0, ioctls = 0;
  static Counts Of(const SyscallCounts* c) {
    return c ? Counts{c->writes.load(), c->polls.load(), c->reads.load(), c->ioctls.load()} : Counts{};
  }
};

struct Result {
  double door_mbs = 0, copy_mbs = 0, limited_mbs = 0;
  double writes_per_screen = 0, polls_per_screen = 0, reads_per_screen = 0, ioctls_per_screen = 0;
  double bytes_per_screen = 0, cpu_ms_per_screen = 0;
  double writes_per_map = 0, segments_per_map = -1;
  double echo_median_us = 0, echo_p99_us = 0;
  long max_rss_kb = 0;
};

// single: one caller at a time (SINGLE on line 7 of MOSSGATE.CFG), so no
// command waits for the game folder's lock or looks at what other nodes did.
std::string DropFiles(const fs::path& dir, const Line& line, bool single) {
  const std::string play = single ? "SINGLE\r\n" : "";
  std::ofstream(dir / "MOSSGATE.TRN") << "200\r\n";
  std::ofstream(dir / "MOSSGATE.ANS") << "Welcome, commander.\r\n";
  std::ofstream(dir / "MOSSGATE.ASC") << "Welcome, commander.\r\n";
  if (line.door_socket >= 0) {
    std::ofstream(dir / "MOSSGATE.CFG")
        << "Bench BBS\r\nSysop\r\nDOOR32.SYS\r\nHS.TXT\r\nHS.ANS\r\nDOOR32\r\n"
        << play;
    std::ofstream(dir / "DOOR32.SYS") << "2\n3\n38400\nBench 1.0\n1\nAnn Lee\nAnn\n20\n60\n1\n1\n";
    return "";
  }
  std::ofstream(dir / "MOSSGATE.CFG") << "Bench BBS\r\nSysop\r\nDOOR.SYS\r\nHS.TXT\r\nHS.ANS\r\nGAP\r\n"
                                      << play;
  std::string sys;
  for (int n = 1; n <= 21; ++n) {
    std::string l = "x";
    if (n == 1) l = "COM1:";
    if (n == 2) l = "38400";
    if (n == 10) l = "Ann Lee";
    if (n == 19) l = "60";
    if (n == 20) l = "GR";
    if (n == 21) l = "24";
    sys += l + "\r\n";
  }
  std::ofstream(dir / "DOOR.SYS") << sys;
  return line.device.empty() ? "stdio" : line.device;
}

pid_t Start(const std::string& binary, const fs::path& dir, const Line& line, const std::string& com1,
            const std::string& counter, const mossgate::bench::CountFile& count_file,
            const std::string& charset) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null = open("/dev/null", O_RDWR);
  dup2(line.door_in >= 0 ? line.door_in : null, 0);
  dup2(line.door_out >= 0 && line.device.empty() ? line.door_out : null, 1);
  dup2(null, 2);
  if (isatty(0)) {
    // Its controlling terminal, as forkpty makes it.
    setsid();
    ioctl(0, TIOCSCTTY, 0);
  }
  if (line.door_socket >= 0) {
    dup2(line.door_socket, 3);
    fcntl(3, F_SETFD, 0);  // the door inherits it
  }
  if (chdir(dir.c_str()) != 0) _exit(126);
  setenv("MOSSGATE_CONSOLE", "none", 1);
  if (!com1.empty()) setenv("MOSSGATE_COM1", com1.c_str(), 1);
  if (!charset.empty()) setenv("MOSSGATE_CHARSET", charset.c_str(), 1);
  if (!counter.empty()) count_file.CountChild(counter);
  execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// A copy of the bytes over a new line of the kind, by a child that gets
// the line as its standard output: MB/s from its start to the last byte on
// the caller's side, the median of five.
double Copy(const Kind& kind, size_t size, const std::function<void()>& child) {
  std::vector<double> rates;
  for (int run = 0; run < 5; ++run) {
    Line line = kind.make();
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(line.CopyTarget(), 1);
      child();
      _exit(127);
    }
    std::vector<char> buf(65536);
    size_t got = 0;
    while (got < size) {
      pollfd p{line.caller, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) Fail("the plain copy stopped");
      ssize_t n = read(line.caller, buf.data(), buf.size());
      if (n <= 0) Fail("the plain copy's line ended");
      got += static_cast<size_t>(n);
    }
    double took = Since(start);
    waitpid(pid, nullptr, 0);
    line.Close();
    rates.push_back(static_cast<double>(size) / took / 1e6);
  }
  return Percentile(rates, 0.5);
}

// A plain copy of the file to standard output that keeps to the line's
// limits as the driver and the device do: no write bigger than one the
// door makes (the queue; on a socket the piece the device gathers, on TCP
// two of the path's segments), and no more held on the line than the
// driver lets it hold where it can tell (on TCP 1 KB and one piece,
// unsent). It
// looks at the line again and again instead of waiting, and does nothing
// else: no door under those limits carries more.
[[noreturn]] void CopyWithinTheLimits(const fs::path& file, bool on_socket) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mossgate::OutputGauge gauge;
  gauge.Open(1);
  const int tcp_piece = mossgate::TcpGatherBytes(1);
  const size_t piece = tcp_piece > 0 ? static_cast<size_t>(tcp_piece)
                       : on_socket   ? mossgate::SocketDevice::kGatherBytes
                                     : static_cast<size_t>(mossgate::SerialDriver::kQueueSize);
  const int limit = mossgate::SerialDriver::HeldLimitFor(0, tcp_piece);
  size_t at = 0;
  while (at < bytes.size()) {
    size_t n = std::min(piece, bytes.size() - at);
    if (gauge.CanTell()) {
      int held = gauge.Held();
      if (held >= limit) continue;
      n = std::min(n, static_cast<size_t>(limit - held));
    }
    ssize_t w = write(1, bytes.data() + at, n);
    if (w < 0 && errno != EINTR && errno != EAGAIN) _exit(1);
    if (w > 0) at += static_cast<size_t>(w);
  }
  _exit(0);
}

Result Measure(const Kind& kind, const std::string& binary, const std::string& counter, long screens,
               bool single, const std::string& charset = "") {
  fs::path dir = fs::temp_directory_path() / ("mossgate-line-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  mossgate::bench::CountFile count_file(dir / "counts");
  const SyscallCounts* counts = count_file.counts();
  bool counted = !counter.empty() && fs::exists(counter);

  Line line = kind.make();
  const bool on_socket = line.door_socket >= 0;
  std::string com1 = DropFiles(dir, line, single);
  pid_t pid = Start(binary, dir, line, com1, counted ? counter : "", count_file, charset);
  if (pid < 0) Fail("cannot start the door");
  // The door has them now; the caller's side keeps its own. (The slave of
  // a pseudo-terminal stays open here, or the master would read as hung up
  // until the door has opened it.)
  for (int* fd : {&line.door_in, &line.door_out}) {
    if (*fd >= 0 && line.device.empty()) close(*fd);
    if (line.device.empty()) *fd = -1;
  }

  Caller caller(line);
  caller.Expect("(Y/N) ");
  caller.Send("y\r");
  caller.Expect("Do you want to play MossGate? ");
  caller.Send("y\r");
  caller.Expect("Enter the Alias that you would like to use: ");
  caller.Send("Ann\r");
  caller.Expect("Which: ");
  caller.Read(200);

  Result r;
  // The long run: four kinds of large screens, typed ahead.
  const std::vector<std::string> mix = {"V\r ", "N\r ", "R\r ", "S\r"};
  size_t from = caller.got.size();
  long first = caller.prompts;
  Counts c0 = Counts::Of(counts);
  double cpu0 = CpuSeconds(pid);
  auto t0 = Clock::now();
  caller.Screens(first + screens, mix, 16);
  double took = Since(t0);
  double cpu = CpuSeconds(pid) - cpu0;
  Counts c1 = Counts::Of(counts);
  std::string bytes = caller.got.substr(from);
  double n = static_cast<double>(screens);
  r.door_mbs = static_cast<double>(bytes.size()) / took / 1e6;
  r.bytes_per_screen = static_cast<double>(bytes.size()) / n;
  r.cpu_ms_per_screen = cpu * 1000 / n;
  r.writes_per_screen = counted ? static_cast<double>(c1.writes - c0.writes) / n : -1;
  r.polls_per_screen = counted ? static_cast<double>(c1.polls - c0.polls) / n : -1;
  r.reads_per_screen = counted ? static_cast<double>(c1.reads - c0.reads) / n : -1;
  r.ioctls_per_screen = counted ? static_cast<double>(c1.ioctls - c0.ioctls) / n : -1;

  // Map views alone.
  const long maps = 100;
  unsigned s0 = DataSegments(line.door_socket);
  caller.Screens(caller.prompts + maps, {"V\r "}, 1);
  Counts c2 = Counts::Of(counts);
  r.writes_per_map = counted ? static_cast<double>(c2.writes - c1.writes) / maps : -1;
  if (kind.make == Tcp) r.segments_per_map = static_cast<double>(DataSegments(line.door_socket) - s0) / maps;

  // A key and its echo, then a backspace and its "\b \b".
  std::vector<double> echo_us;
  for (int i = 0; i < 200; ++i) {
    for (const char* key : {"x", "\b"}) {
      size_t had = caller.got.size();
      auto sent = Clock::now();
      caller.Send(key);
      while (caller.got.size() == had) {
        if (!caller.Read(5000) || Since(sent) > 5) Fail("no echo");
      }
      echo_us.push_back(Since(sent) * 1e6);
      caller.Expect(key[0] == 'x' ? "x" : "\b \b");
    }
  }
  r.echo_median_us = Percentile(echo_us, 0.5);
  r.echo_p99_us = Percentile(echo_us, 0.99);

  r.max_rss_kb = PeakMemoryKb(pid);
  caller.Send("\rQ\rY\r");
  auto quit = mossgate::bench::AwaitQuit(pid, 20, [&] { caller.Read(20); });
  if (quit == mossgate::bench::Quit::kHung) Fail(std::string("the door did not quit on the ") + kind.name);
  if (quit != mossgate::bench::Quit::kClean) Fail(std::string("the door failed on the ") + kind.name);
  line.Close();

  fs::path copy = dir / "screens";
  std::ofstream(copy, std::ios::binary) << bytes;
  r.copy_mbs =
      Copy(kind, bytes.size(), [&] { execlp("cat", "cat", copy.c_str(), static_cast<char*>(nullptr)); });
  r.limited_mbs = Copy(kind, bytes.size(), [&] { CopyWithinTheLimits(copy, on_socket); });
  fs::remove_all(dir);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const mossgate::bench::Arguments args(argc, argv);
  const std::string binary = args.Door();
  const std::string counter = args.Counter();
  const long screens = args.Number("--screens", 2000, 1);
  const int runs = static_cast<int>(args.Number("--runs", 3, 1));
  const bool single = args.SinglePlay();
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::vector<Result>> results(std::size(kKinds));
  for (int run = 0; run < runs; ++run) {
    for (size_t k = 0; k < std::size(kKinds); ++k)
      results[k].push_back(Measure(kKinds[k], binary, counter, screens, single));
  }

  std::printf(
      "%s: %ld screens a line (map, sectors, rankings, status), 100 map views, 200 echoes; %s play; "
      "medians of %d runs\n\n",
      binary.c_str(), screens, single ? "single" : "shared", runs);
  std::printf(
      "| line | door MB/s | cat MB/s | ratio | limited copy MB/s | its ratio | door / limited | CPU-bound "
      "MB/s | "
      "writes/screen "
      "| polls/screen | reads/screen | ioctls/screen | bytes/screen | CPU us/screen | writes/map view "
      "| TCP segments/map view | echo median us | echo p99 us | peak RSS KB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    std::string row = std::string("| ") + kKinds[k].name;
    auto column = [&](double (*field)(const Result&), const char* format) {
      std::vector<double> v;
      for (const Result& r : results[k]) v.push_back(field(r));
      row += " | " + Figure(Median(v), format);
    };
    column([](const Result& r) { return r.door_mbs; }, "%.1f");
    column([](const Result& r) { return r.copy_mbs; }, "%.0f");
    column([](const Result& r) { return r.door_mbs / r.copy_mbs; }, "%.3f");
    column([](const Result& r) { return r.limited_mbs; }, "%.0f");
    column([](const Result& r) { return r.limited_mbs / r.copy_mbs; }, "%.3f");
    column([](const Result& r) { return r.door_mbs / r.limited_mbs; }, "%.2f");
    column([](const Result& r) { return r.bytes_per_screen / r.cpu_ms_per_screen / 1000; }, "%.0f");
    column([](const Result& r) { return r.writes_per_screen; }, "%.1f");
    column([](const Result& r) { return r.polls_per_screen; }, "%.1f");
    column([](const Result& r) { return r.reads_per_screen; }, "%.1f");
    column([](const Result& r) { return r.ioctls_per_screen; }, "%.1f");
    column([](const Result& r) { return r.bytes_per_screen; }, "%.0f");
    column([](const Result& r) { return r.cpu_ms_per_screen * 1000; }, "%.0f");
    column([](const Result& r) { return r.writes_per_map; }, "%.1f");
    column([](const Result& r) { return r.segments_per_map; }, "%.1f");
    column([](const Result& r) { return r.echo_median_us; }, "%.0f");
    column([](const Result& r) { return r.echo_p99_us; }, "%.0f");
    column([](const Result& r) { return static_cast<double>(r.max_rss_kb); }, "%.0f");
    std::printf("%s |\n", row.c_str());
  }
  std::printf(
      "\nTargets: ratio at least 0.25; writes/screen at most bytes/screen / 256 + 1; at most 3 TCP segments "
      "a "
      "map view; echo median under 1000 us; door at least half of its limited copy. The limited copy writes "
      "the same bytes in pieces no bigger than the door's (%d bytes, %zu on a local socket, two of the "
      "path's segments on TCP) and never lets the line hold more than %d bytes where it can tell (on TCP "
      "that and one such piece, unsent), looking again instead of waiting: the most any door within those "
      "limits could "
      "carry. CPU-bound MB/s is bytes/screen over CPU/screen: the most the door could carry on a line that "
      "cost nothing.\n",
      mossgate::SerialDriver::kQueueSize, mossgate::SocketDevice::kGatherBytes,
      mossgate::SerialDriver::kHeldLimit);

  // The same screens for a caller whose terminal takes UTF-8: up to three
  // times the bytes, each byte through the glyph table.
  const size_t utf8_kinds[] = {0, 4};
  std::printf(
      "\nA caller on a UTF-8 terminal (MOSSGATE_CHARSET=utf8), beside the CP437 caller above\n\n"
      "| line | CP437 MB/s | UTF-8 MB/s | CP437 bytes/screen | UTF-8 bytes/screen | CP437 CPU us/screen "
      "| UTF-8 CPU us/screen | CPU ratio |\n|---|---|---|---|---|---|---|---|\n");
  for (size_t k : utf8_kinds) {
    std::vector<Result> utf8;
    for (int run = 0; run < runs; ++run)
      utf8.push_back(Measure(kKinds[k], binary, counter, screens, single, "utf8"));
    auto median = [](const std::vector<Result>& rs, double (*field)(const Result&)) {
      std::vector<double> v;
      for (const Result& r : rs) v.push_back(field(r));
      return Median(v);
    };
    auto mbs = [](const Result& r) { return r.door_mbs; };
    auto bytes = [](const Result& r) { return r.bytes_per_screen; };
    auto cpu = [](const Result& r) { return r.cpu_ms_per_screen * 1000; };
    double cp437_cpu = median(results[k], cpu), utf8_cpu = median(utf8, cpu);
    std::printf("| %s | %.1f | %.1f | %.0f | %.0f | %.0f | %.0f | %.2f |\n", kKinds[k].name,
                median(results[k], mbs), median(utf8, mbs), median(results[k], bytes), median(utf8, bytes),
                cp437_cpu, utf8_cpu, utf8_cpu / cp437_cpu);
  }
  std::printf("\nTarget: CPU ratio (UTF-8 CPU per screen over CP437's) at most 1.5.\n");
  return 0;
}
