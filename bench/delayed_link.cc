// How long a caller across the world waits for a screen: the door beside a
// plain sender of the same bytes, over a link with a real round trip.
//
//   delayed_link [--binary PATH] [--pairs N] [--rtt 20,80,200] [--cc cubic,bbr]
//
// Needs root and vde2 (scripts/ensure-deps.sh --bench). It makes three
// network namespaces of its own: the door's, the caller's, and between
// them one that carries the link, a veth pair on each side bridged to a tap
// device, the two taps joined by vde_switch (a hub) and wirefilter, which
// delays every frame by half the round trip. No address outside these
// namespaces is used, and they are removed at the end.
//
// For each congestion control and round trip it starts the real door with
// its end of a TCP connection as a DOOR32.SYS telnet socket, TCP_NODELAY
// set as hosts set it, enrols a caller and then, N times over, types the
// keys of each burst (a map view; a map view and the menu after it; three
// map views; six) and times from the keys' sending to the burst's last
// byte on the caller's side. A plain sender on its own connection over
// the same link waits for the same keys and then hands the kernel what the
// door sent in that very burst, in one sendall; it is timed the same way,
// right after. Between bursts both connections stay idle long enough for
// TCP to start its window afresh, as after a caller's pause. It prints the
// door's and the plain sender's medians and the median of the paired
// ratios.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/harness.h"

namespace {

namespace fs = std::filesystem;
using mossgate::bench::Clock;
using mossgate::bench::DataSegments;
using mossgate::bench::Fail;
using mossgate::bench::Median;
using mossgate::bench::Since;

std::string g_prefix;  // of the namespaces' names, set once they exist
fs::path g_dir;        // the link's sockets, logs and process ids

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void Must(const std::string& command) {
  if (Run(command) != 0) Fail("failed: " + command);
}

std::string Ns(const char* which) { return g_prefix + "-" + which; }

void StopFilter() {
  std::ifstream in(g_dir / "filter.pgid");
  pid_t group = 0;
  if (in >> group && group > 1) kill(-group, SIGTERM);
  fs::remove(g_dir / "filter.pgid");
}

void TearDown() {
  if (g_prefix.empty()) return;
  StopFilter();
  std::ifstream in(g_dir / "switch.pid");
  pid_t pid = 0;
  if (in >> pid && pid > 1) kill(pid, SIGTERM);
  for (const char* n : {"link", "door", "caller"}) Run("ip netns del " + Ns(n));
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  g_prefix.clear();
}

void OnSignal(int) {
  TearDown();
  _exit(2);
}

constexpr const char* kDoorAddress = "10.23.0.1";
constexpr const char* kCallerAddress = "10.23.0.2";

// The door's side and the caller's, each a veth pair into the link's
// namespace, where a bridge joins it to a tap; the hub sits on the door's
// tap and wirefilter plugs the hub into the caller's tap.
void MakeLink() {
  g_prefix = "mgdl" + std::to_string(getpid());
  g_dir = fs::temp_directory_path() / g_prefix;
  fs::create_directories(g_dir);
  const std::string l = Ns("link"), d = Ns("door"), c = Ns("caller");
  for (const std::string& n : {l, d, c}) Must("ip netns add " + n);
  Must("ip -n " + l + " link add vd type veth peer name eth0 netns " + d);
  Must("ip -n " + l + " link add vc type veth peer name eth0 netns " + c);
  Must("ip -n " + l + " tuntap add dev ta mode tap");
  Must("ip -n " + l + " tuntap add dev tb mode tap");
  Must("ip -n " + l + " link add bd0 type bridge");
  Must("ip -n " + l + " link add bc0 type bridge");
  Must("ip -n " + l + " link set vd master bd0");
  Must("ip -n " + l + " link set ta master bd0");
  Must("ip -n " + l + " link set vc master bc0");
  Must("ip -n " + l + " link set tb master bc0");
  for (const char* i : {"lo", "vd", "vc", "ta", "tb", "bd0", "bc0"})
    Must("ip -n " + l + " link set " + i + " up");
  Must("ip -n " + d + " addr add " + kDoorAddress + "/24 dev eth0");
  Must("ip -n " + c + " addr add " + kCallerAddress + "/24 dev eth0");
  for (const std::string& n : {d, c}) {
    Must("ip -n " + n + " link set lo up");
    Must("ip -n " + n + " link set eth0 up");
  }
  Must("ip netns exec " + l + " vde_switch --daemon --hub --tap ta --sock " + (g_dir / "sw").string() +
       " --pidfile " + (g_dir / "switch.pid").string() + " </dev/null");
}

// wirefilter reads commands from its standard input and ends at its end,
// so it is fed by a sleep; the group of both is stopped together.
void StartFilter(int delay_ms) {
  StopFilter();
  std::string script = "echo $$ > " + (g_dir / "filter.pgid").string() + "; sleep infinity | wirefilter -v " +
                       (g_dir / "sw").string() + ":tap://tb -d " + std::to_string(delay_ms);
  Must("ip netns exec " + Ns("link") + " setsid -f sh -c '" + script + "' </dev/null");
  auto end = Clock::now() + std::chrono::seconds(5);
  while (!fs::exists(g_dir / "filter.pgid")) {
    if (Clock::now() > end) Fail("wirefilter did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// A socket made in one of the namespaces, which stays in it.
int SocketIn(const std::string& ns) {
  int here = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  int there = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (here < 0 || there < 0 || setns(there, CLONE_NEWNET) != 0) Fail("cannot enter " + ns);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (setns(here, CLONE_NEWNET) != 0) Fail("cannot come back from " + ns);
  close(here);
  close(there);
  if (fd < 0) Fail("no socket");
  return fd;
}

sockaddr_in Address(const char* ip, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

void SetOptions(int fd, const std::string& cc) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, cc.data(), static_cast<socklen_t>(cc.size())) != 0)
    Fail("no congestion control " + cc);
}

// A connection over the link: the door's end and the caller's.
struct Connection {
  int door = -1, caller = -1;
  double connect_s = 0;  // one round trip
  void Close() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
    door = caller = -1;
  }
};

Connection Connect(const std::string& cc) {
  int listener = SocketIn(Ns("door"));
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Address(kDoorAddress, 2323);
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0)
    Fail("no listener");
  Connection c;
  c.caller = SocketIn(Ns("caller"));
  auto t = Clock::now();
  if (connect(c.caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("no connection over the link");
  c.connect_s = Since(t);
  c.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (c.door < 0) Fail("no connection accepted");
  SetOptions(c.door, cc);
  SetOptions(c.caller, cc);
  return c;
}

// What a caller has received, read within a bound.
struct Reader {
  int fd;
  std::string got;
  bool Read(int ms) { return mossgate::bench::ReadInto(fd, got, ms); }
  // Until text has appeared count times from from on.
  void Until(const std::string& text, int count, size_t from, int seconds = 20) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int seen = 0;
      for (size_t at = got.find(text, from); at != std::string::npos; at = got.find(text, at + text.size()))
        ++seen;
      if (seen >= count) return;
      if (Clock::now() > end || !Read(100)) Fail("no \"" + text + "\" from the door");
    }
  }
  void UntilSize(size_t size, int seconds = 20) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (got.size() < size) {
      if (Clock::now() > end || !Read(100)) Fail("the plain sender's bytes stopped");
    }
  }
};

void Send(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) Fail("a send failed");
    at += static_cast<size_t>(n);
  }
}

pid_t StartDoor(const std::string& binary, const fs::path& dir, int socket) {
  std::ofstream(dir / "MOSSGATE.TRN") << "200\r\n";
  std::ofstream(dir / "MOSSGATE.ANS") << "Welcome, commander.\r\n";
  std::ofstream(dir / "MOSSGATE.ASC") << "Welcome, commander.\r\n";
  std::ofstream(dir / "MOSSGATE.CFG") << "Bench BBS\r\nSysop\r\nDOOR32.SYS\r\nHS.TXT\r\nHS.ANS\r\nDOOR32\r\n";
  std::ofstream(dir / "DOOR32.SYS") << "2\n3\n38400\nBench 1.0\n1\nAnn Lee\nAnn\n20\n60\n1\n1\n";
  pid_t pid = fork();
  if (pid != 0) return pid;
  int ns = open(("/var/run/netns/" + Ns("door")).c_str(), O_RDONLY);
  if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(126);
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  dup2(socket, 3);
  fcntl(3, F_SETFD, 0);
  if (chdir(dir.c_str()) != 0) _exit(126);
  setenv("MOSSGATE_CONSOLE", "none", 1);
  execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The plain sender: told the burst on a pipe, it waits for that many key
// bytes on its socket, then sends the burst in one go.
pid_t StartPlain(int socket, int orders, int writer) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  close(writer);
  for (;;) {
    uint32_t sizes[2];
    if (read(orders, sizes, sizeof sizes) != sizeof sizes) _exit(0);
    std::string burst(sizes[1], '\0');
    for (size_t at = 0; at < burst.size();) {
      ssize_t n = read(orders, burst.data() + at, burst.size() - at);
      if (n <= 0) _exit(1);
      at += static_cast<size_t>(n);
    }
    char keys[256];
    for (uint32_t got = 0; got < sizes[0];) {
      ssize_t n = recv(socket, keys, std::min<size_t>(sizeof keys, sizes[0] - got), 0);
      if (n <= 0) _exit(1);
      got += static_cast<uint32_t>(n);
    }
    for (size_t at = 0; at < burst.size();) {
      ssize_t n = send(socket, burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
      if (n <= 0) _exit(1);
      at += static_cast<size_t>(n);
    }
  }
}

struct Burst {
  const char* name;
  std::string keys;
  std::string until;  // the burst's last text
  int count;          // how often it appears in the burst
};

const Burst kBursts[] = {
    {"map", "V\r", "Press any key to continue...", 1},
    {"map + menu", "V\r ", "Which: ", 1},
    {"3 maps", "V\r V\r V\r ", "Which: ", 3},
    {"6 maps", "V\r V\r V\r V\r V\r V\r ", "Which: ", 6},
};
constexpr size_t kBurstKinds = std::size(kBursts);

struct Cell {
  std::vector<double> door_s, plain_s, ratio, bytes, door_segments, plain_segments;
};

struct Row {
  std::string cc;
  int rtt_ms = 0;
  double measured_rtt_ms = 0;
  Cell cells[kBurstKinds];
};

Row Measure(const std::string& binary, const std::string& cc, int rtt_ms, int pairs) {
  Row row;
  row.cc = cc;
  row.rtt_ms = rtt_ms;
  StartFilter(rtt_ms / 2);
  // Quiet, so that TCP starts each burst with its first window again.
  const auto idle = std::chrono::milliseconds(std::max(400, 3 * rtt_ms));

  fs::path dir = g_dir / "game";
  fs::remove_all(dir);
  fs::create_directories(dir);
  Connection door = Connect(cc);
  Connection plain = Connect(cc);
  row.measured_rtt_ms = std::min(door.connect_s, plain.connect_s) * 1000;
  // Both ends stay open here too, for the count of segments sent.
  pid_t pid = StartDoor(binary, dir, door.door);
  int orders[2];
  if (pipe2(orders, O_CLOEXEC) != 0) Fail("no pipe");
  pid_t sender = StartPlain(plain.door, orders[0], orders[1]);
  close(orders[0]);

  Reader caller{door.caller, {}};
  caller.Until("(Y/N) ", 1, 0);
  Send(door.caller, "y\r");
  caller.Until("Do you want to play MossGate? ", 1, 0);
  Send(door.caller, "y\r");
  caller.Until("Enter the Alias that you would like to use: ", 1, 0);
  Send(door.caller, "Ann\r");
  caller.Until("Which: ", 1, 0);
  caller.Read(300);
  Reader plain_caller{plain.caller, {}};
  std::fprintf(stderr, "delayed_link: %s, %d ms: enrolled\n", cc.c_str(), rtt_ms);

  for (int pair = 0; pair < pairs; ++pair) {
    for (size_t b = 0; b < kBurstKinds; ++b) {
      const Burst& burst = kBursts[b];
      std::this_thread::sleep_for(idle);
      caller.Read(0);
      size_t from = caller.got.size();
      unsigned segments = DataSegments(door.door);
      auto t = Clock::now();
      Send(door.caller, burst.keys);
      caller.Until(burst.until, burst.count, from);
      double door_s = Since(t);
      unsigned door_segments = DataSegments(door.door) - segments;
      // The burst's last text is the last the door writes before it waits.
      std::string bytes = caller.got.substr(from);
      if (burst.until != "Which: ") {
        Send(door.caller, " ");
        caller.Until("Which: ", 1, from + bytes.size());
      }

      std::this_thread::sleep_for(idle);
      uint32_t sizes[2] = {static_cast<uint32_t>(burst.keys.size()), static_cast<uint32_t>(bytes.size())};
      if (write(orders[1], sizes, sizeof sizes) != sizeof sizes ||
          write(orders[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        Fail("the plain sender is gone");
      plain_caller.got.clear();
      segments = DataSegments(plain.door);
      t = Clock::now();
      Send(plain.caller, burst.keys);
      plain_caller.UntilSize(bytes.size());
      double plain_s = Since(t);
      unsigned plain_segments = DataSegments(plain.door) - segments;

      Cell& cell = row.cells[b];
      cell.door_s.push_back(door_s);
      cell.plain_s.push_back(plain_s);
      cell.ratio.push_back(door_s / plain_s);
      cell.bytes.push_back(static_cast<double>(bytes.size()));
      cell.door_segments.push_back(door_segments);
      cell.plain_segments.push_back(plain_segments);
    }
  }

  close(orders[1]);
  std::fprintf(stderr, "delayed_link: %s, %d ms: measured\n", cc.c_str(), rtt_ms);
  Send(door.caller, "Q\rY\r");
  auto quit = mossgate::bench::AwaitQuit(pid, 30, [&] { caller.Read(50); });
  if (quit == mossgate::bench::Quit::kHung) Fail("the door did not quit");
  if (quit != mossgate::bench::Quit::kClean) Fail("the door failed");
  waitpid(sender, nullptr, 0);
  door.Close();
  plain.Close();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const mossgate::bench::Arguments args(argc, argv);
  const std::string binary = args.Door();
  const int pairs = static_cast<int>(args.Number("--pairs", 9, 1));
  const std::vector<std::string> ccs = args.List("--cc", {"cubic", "bbr"});
  std::vector<int> rtts;
  for (const std::string& r : args.List("--rtt", {"20", "80", "200"}))
    rtts.push_back(std::max(2, std::atoi(r.c_str())));
  if (geteuid() != 0) Fail("needs root, for the network namespaces");
  if (Run("{ command -v vde_switch && command -v wirefilter && command -v ip; }") != 0)
    Fail("needs vde_switch, wirefilter and ip: scripts/ensure-deps.sh --bench");
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // A failure on the way removes the link too.
  std::atexit(TearDown);
  MakeLink();

  std::vector<Row> rows;
  for (const std::string& cc : ccs)
    for (int rtt : rtts) rows.push_back(Measure(binary, cc, rtt, pairs));
  TearDown();

  std::printf(
      "%s: %d pairs a cell; each cell: door / plain, the median of the paired ratios, then the door's "
      "and the plain sender's median ms\n\n",
      binary.c_str(), pairs);
  std::string head = "| congestion, RTT (measured) |";
  std::string rule = "|---|";
  for (size_t b = 0; b < kBurstKinds; ++b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s %.1f KB |", kBursts[b].name, Median(rows[0].cells[b].bytes) / 1000);
    head += buf;
    rule += "---|";
  }
  std::printf("%s\n%s\n", head.c_str(), rule.c_str());
  for (const Row& r : rows) {
    std::printf("| %s, %d ms (%.1f) |", r.cc.c_str(), r.rtt_ms, r.measured_rtt_ms);
    for (const Cell& c : r.cells)
      std::printf(" %.3f (%.1f vs %.1f) |", Median(c.ratio), Median(c.door_s) * 1000,
                  Median(c.plain_s) * 1000);
    std::printf("\n");
  }
  std::printf("\nSegments that carried data, door / plain (medians):\n\n%s\n%s\n", head.c_str(),
              rule.c_str());
  for (const Row& r : rows) {
    std::printf("| %s, %d ms |", r.cc.c_str(), r.rtt_ms);
    for (const Cell& c : r.cells)
      std::printf(" %.0f / %.0f |", Median(c.door_segments), Median(c.plain_segments));
    std::printf("\n");
  }
  std::printf("\nTarget: every ratio at most 1.10.\n");
  return 0;
}
