// How much processor time a session takes while it waits for a key.
//
//   idle_cpu [--binary PATH] [--seconds N]
//
// Starts "mossgate L" in a fresh game directory on a pseudo-terminal, lets
// it wait at the name prompt for N seconds (default 10), types a name,
// lets it wait again at the first question of the login, and prints the
// share of one core used in each wait, from the kernel's accounting in
// /proc/<pid>/schedstat (or /proc/<pid>/stat). Then it ends the session with SIGTERM, as a BBS would,
// and checks that the door leaves with status 0.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

pid_t g_child = -1;
int g_master = -1;
std::string g_output;

void Drain(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  char buf[4096];
  while (Clock::now() < end) {
    int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    pollfd p{g_master, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(g_master, buf, sizeof buf);
    if (n <= 0) return;
    g_output.append(buf, static_cast<size_t>(n));
  }
}

bool WaitFor(const std::string& text, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (g_output.find(text) == std::string::npos) {
    if (Clock::now() >= end) return false;
    Drain(50);
  }
  return true;
}

// utime + stime of the child, in seconds (in clock ticks, usually 10 ms).
double TickCpuSeconds() {
  std::ifstream in("/proc/" + std::to_string(g_child) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The child's time on a processor in seconds: the scheduler's nanosecond
// count where the kernel keeps one, else the tick count.
double CpuSeconds() {
  std::ifstream in("/proc/" + std::to_string(g_child) + "/schedstat");
  unsigned long long ns = 0;
  if (in >> ns) return static_cast<double>(ns) / 1e9;
  return TickCpuSeconds();
}

void MeasureIdle(const char* where, double seconds) {
  // Let the prompt settle before counting.
  Drain(300);
  double before = CpuSeconds();
  auto start = Clock::now();
  Drain(static_cast<int>(seconds * 1000));
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double used = CpuSeconds() - before;
  std::printf("idle CPU at the %s: %.4f%% of one core over %.1f s (%.2f ms of CPU)\n", where,
              100.0 * used / elapsed, elapsed, used * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = std::filesystem::path(argv[0]).parent_path() / "mossgate";
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--binary") == 0) binary = argv[i + 1];
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  }
  binary = std::filesystem::absolute(binary);

  char tmpl[] = "/tmp/mossgate-idle-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  std::string dir = tmpl;
  std::ofstream(dir + "/MOSSGATE.CFG")
      << "Bench BBS\r\nSysop\r\nDOOR.SYS\r\nHISCORE.TXT\r\nHISCORE.ANS\r\nGAP\r\n";
  std::ofstream(dir + "/MOSSGATE.TRN") << "200\r\n";

  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  g_child = forkpty(&g_master, nullptr, nullptr, &ws);
  if (g_child < 0) return 1;
  if (g_child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(binary.c_str(), binary.c_str(), "L", static_cast<char*>(nullptr));
    _exit(127);
  }

  int rc = 0;
  if (!WaitFor("Enter your Name:", 5000)) {
    std::fprintf(stderr, "no name prompt from %s\n", binary.c_str());
    rc = 1;
  } else {
    MeasureIdle("name prompt", seconds);
    ssize_t ignored = write(g_master, "Bench\r", 6);
    (void)ignored;
    if (WaitFor("Do you want to play MossGate?", 5000)) {
      MeasureIdle("login question", seconds);
    } else {
      std::printf("(no login question; the session went on without one)\n");
    }
  }
  kill(g_child, SIGTERM);
  auto end = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  pid_t r = 0;
  while ((r = waitpid(g_child, &status, WNOHANG)) == 0 && Clock::now() < end) Drain(50);
  if (r != g_child) {
    kill(g_child, SIGKILL);
    waitpid(g_child, &status, 0);
    std::printf("the session did not end on SIGTERM\n");
    rc = 1;
  } else if (WIFEXITED(status)) {
    std::printf("SIGTERM: the session ended with status %d\n", WEXITSTATUS(status));
    if (WEXITSTATUS(status) != 0) rc = 1;
  } else {
    std::printf("SIGTERM: killed by signal %d\n", WTERMSIG(status));
    rc = 1;
  }
  close(g_master);
  std::filesystem::remove_all(dir);
  return rc;
}
