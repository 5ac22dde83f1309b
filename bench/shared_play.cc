// Shared play under load: N node processes on one game folder, each
// storing random commands through the game's own commit (lock, reload if
// changed, rule, store, unlock) for a while, all starting at once.
//
//   shared_play [--nodes 4,16,64] [--seconds 5 | --long]
//
// --long runs each count for three minutes. Each node plays its own
// commander: buys fighters, moves fighters between fleet and home sector,
// attacks another commander's home sector, and sends a message. Every
// command is journalled by the node with what it changed. Afterwards the
// stored game must account for every fighter and credit by the journals,
// its change counter must equal the number of commands that changed
// something (none applied twice, none lost), every message sent must be
// in the message file, and every stored value must lie in its range.
// Prints commands per second, the lock's hold time (median, 99th
// percentile, maximum) beside a plain save of the game with no lock and no
// reload (the reference) and their ratio, the wait for the lock, the
// processor time the nodes used per command, and the lost updates.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conquest/fight.h"
#include "empire/store.h"
#include "empire/transfers.h"
#include "os/flock_lock.h"
#include "os/memory_console.h"
#include "os/posix_clock.h"
#include "os/posix_files.h"
#include "platform/random.h"
#include "platform/serial_port.h"
#include "session/session.h"
#include "state/message_file.h"

namespace mossgate {
namespace {

using Clock = std::chrono::steady_clock;

class NoLine : public SerialPort {
 public:
  void SerialOpen(int) override {}
  void SerialOpenInherited(int) override {}
  void SerialClose() override {}
  void SerialSend(uint8_t) override {}
  void SerialSendRun(std::string_view) override {}
  size_t RunBytes() const override { return 0; }
  bool SerialCharWaiting() override { return false; }
  size_t SerialBytesHeld() const override { return 0; }
  uint8_t SerialReadChar() override { return 0; }
  bool CarrierPresent() override { return true; }
  bool IsOpen() const override { return false; }
  void Delay(int) override {}
  void SetWaitWatch(std::function<bool()>) override {}
  int WaitFd() const override { return -1; }
  std::string OpenFailure() const override { return ""; }
  int OpenError() const override { return 0; }
};

class NoWait : public InputWait {
 public:
  void WaitForInput(int) override {}
};

// The game lock, timing each hold from the lock taken to the lock given up.
class TimedLock : public GameLock {
 public:
  explicit TimedLock(GameLock& lock) : lock_(lock) {}
  std::vector<double> holds_us, waits_us;
  // A wait counts from the first try, over the tries that follow it.
  int TryLock() override {
    Ask();
    return Took(lock_.TryLock());
  }
  int Lock(int wait_ms) override {
    Ask();
    return Took(lock_.Lock(wait_ms));
  }
  void Unlock() override {
    if (held_) holds_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - since_).count());
    held_ = false;
    lock_.Unlock();
  }

 private:
  void Ask() {
    if (asking_ || held_) return;
    asking_ = true;
    asked_ = Clock::now();
  }
  int Took(int err) {
    if (err == 0 && !held_) {
      held_ = true;
      asking_ = false;
      since_ = Clock::now();
      waits_us.push_back(std::chrono::duration<double, std::micro>(since_ - asked_).count());
    }
    return err;
  }
  GameLock& lock_;
  bool held_ = false, asking_ = false;
  Clock::time_point asked_, since_;
};

int HomeX(int p) { return (p - 1) % MapWidth + 1; }
int HomeY(int p) { return (p - 1) / MapWidth + 1; }

// Players 1 to n, each with its fleet on its home sector.
void SetUpGame(Session& s, int n) {
  s.LoadShared();
  s.Commit([&](GameChange& c) {
    for (int p = 1; p <= n; ++p) {
      Player& pl = c.game().player(p);
      pl.UserName = pl.Alias = "NODE" + std::to_string(p);
      pl.Fighters = 1000;
      // Enough to buy fighters for hours, so that the game never runs dry
      // of commands that change it.
      pl.Credits = 2000000000;
      pl.Alive = 1;
      pl.FleetX = static_cast<int8_t>(HomeX(p));
      pl.FleetY = static_cast<int8_t>(HomeY(p));
      Sector& home = c.game().sector(HomeX(p), HomeY(p));
      home.Owner = static_cast<int8_t>(p);
      home.SectorFighters = 100;
    }
  });
}

struct Platformed {
  PosixClock clock;
  PosixFiles files;
  Pcg32Random random;
  MemoryConsole console;
  NoWait wait;
  NoLine line;
  FlockLock flock;
  TimedLock lock{flock};
  Platform platform{
      {clock, console, wait, files, line, {}, [](const std::string&) { return std::string(); }, {}, {}, {}},
      random,
      &lock,
      nullptr};
  Session s{platform};
  Platformed() { s.shared = true; }
};

// One node: random commands until the deadline; a journal line per
// command that changed the game: fighters and credits it added (or took).
// The nodes start together when start_fd closes.
void RunNode(int me, int nodes, double seconds, const std::string& journal, int start_fd) {
  Platformed n;
  n.random.Seed(static_cast<uint32_t>(me * 7919));
  Session& s = n.s;
  s.LoadShared();
  s.LoginName = "NODE" + std::to_string(me);
  s.PlayAs(me);
  std::ofstream out(journal);
  long commands = 0, messages = 0;
  char go;
  if (read(start_fd, &go, 1) != 0) _exit(3);
  n.lock.holds_us.clear();
  n.lock.waits_us.clear();
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    int what = n.random.Random(5);
    int32_t fighters = 0, credits = 0;
    bool changed = s.Commit([&](GameChange& c) {
      Player& p = c.me();
      Sector& home = c.game().sector(HomeX(me), HomeY(me));
      int32_t k = n.random.Random(5) + 1;
      switch (what) {
        case 0:
          if (!PayForFighters(p, k, 100)) return false;
          fighters = k;
          credits = -k * 100;
          return true;
        // Only a move of at least one fighter changes the game.
        case 1: return OwnerNumber(home) == me && k <= p.Fighters && StationFighters(p, home, k);
        case 2: return OwnerNumber(home) == me && k <= home.SectorFighters && PickUpFighters(p, home, k);
        case 3: {
          int victim = n.random.Random(nodes) + 1;
          Sector& there = c.game().sector(HomeX(victim), HomeY(victim));
          if (victim == me || there.SectorFighters < 1 || p.Fighters < k) return false;
          AttackLosses lost = Attack(s.platform.random, p.Fighters, k, there.SectorFighters);
          fighters = -(lost.attackers + lost.defenders);
          return true;
        }
        default: {
          int to = n.random.Random(nodes) + 1;
          std::string record = std::to_string(to) + "\r\n" + std::to_string(me) + "\r\n" + "node " +
                               std::to_string(me) + " message " + std::to_string(messages) + "\r\n";
          for (int j = 2; j <= kMessageLines; ++j) record += FillerLine + "\r\n";
          if (s.platform.files.Append(kMessageFile, record) != 0) return false;
          ++messages;
          return false;  // the game itself is unchanged
        }
      }
    });
    ++commands;
    if (changed) out << "c " << fighters << " " << credits << "\n";
  }
  out << "m " << messages << "\n";
  out << "n " << commands << "\n";
  for (double h : n.lock.holds_us) out << "h " << h << "\n";
  for (double w : n.lock.waits_us) out << "w " << w << "\n";
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
  return v[i];
}

struct Totals {
  int64_t fighters = 0, credits = 0;
};

Totals Count(const GameState& g) {
  Totals t;
  for (int p = 1; p <= MaxPlayers; ++p) {
    t.fighters += g.player(p).Fighters;
    t.credits += g.player(p).Credits;
  }
  for (int x = 1; x <= MapWidth; ++x)
    for (int y = 1; y <= MapHeight; ++y) t.fighters += g.sector(x, y).SectorFighters;
  return t;
}

// The stored values the game relies on lie in their ranges.
bool InRange(const GameState& g, int nodes) {
  for (int p = 1; p <= nodes; ++p) {
    const Player& pl = g.player(p);
    if (!OnMap(pl.FleetX, pl.FleetY) || pl.Fighters < 0 || pl.Credits < 0 || pl.Alive != 1) return false;
  }
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& s = g.sector(x, y);
      if (s.Owner < 0 || s.Owner > nodes || s.SectorFighters < 0) return false;
    }
  }
  return true;
}

double cpu_before_s = 0;

bool RunFor(int nodes, double seconds) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("mossgate-shared-" + std::to_string(getpid()) + "-" + std::to_string(nodes));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  GameState start;
  uint32_t generation_before = 0;
  {
    Platformed setup;
    SetUpGame(setup.s, nodes);
    start = setup.s.game;
    generation_before = Generation(start);
  }
  // The reference: the same game stored plainly, with no lock and no reload.
  std::vector<double> plain_us;
  {
    Platformed plain;
    GameState g = start;
    GameFiles env{plain.files, plain.clock, plain.random, {}};
    for (int i = 0; i < 200; ++i) {
      auto t0 = Clock::now();
      SaveGame(env, g);
      plain_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  int go[2];
  if (pipe(go) != 0) return false;
  std::vector<pid_t> children;
  for (int me = 1; me <= nodes; ++me) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      RunNode(me, nodes, seconds, "journal-" + std::to_string(me), go[0]);
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  // Every node has read its game before the clock starts.
  usleep(static_cast<useconds_t>(200000 + nodes * 5000));
  auto t0 = Clock::now();
  close(go[1]);
  bool all_ended = true;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    all_ended = all_ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  rusage used{};
  getrusage(RUSAGE_CHILDREN, &used);
  double cpu_s = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                 static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6 - cpu_before_s;
  cpu_before_s += cpu_s;

  long commands = 0, changes = 0, messages = 0;
  Totals expected = Count(start);
  std::vector<double> holds, waits;
  for (int me = 1; me <= nodes; ++me) {
    std::ifstream in("journal-" + std::to_string(me));
    std::string kind;
    while (in >> kind) {
      if (kind == "c") {
        int64_t f = 0, c = 0;
        in >> f >> c;
        expected.fighters += f;
        expected.credits += c;
        ++changes;
      } else if (kind == "m") {
        long m = 0;
        in >> m;
        messages += m;
      } else if (kind == "n") {
        long n = 0;
        in >> n;
        commands += n;
      } else if (kind == "h" || kind == "w") {
        double us = 0;
        in >> us;
        (kind == "h" ? holds : waits).push_back(us);
      }
    }
  }
  Platformed check;
  check.s.LoadShared();
  const GameState& end = check.s.game;
  Totals now = Count(end);
  std::string mail;
  check.files.Read(kMessageFile, mail);
  long stored_messages = static_cast<long>(SplitMessageLines(mail).size()) / kMessageRecordLines;
  long lost = std::labs(static_cast<long>(Generation(end) - generation_before) - changes) +
              (now.fighters != expected.fighters ? 1 : 0) + (now.credits != expected.credits ? 1 : 0) +
              std::labs(stored_messages - messages);
  bool corrupt = !InRange(end, nodes);
  double median = Percentile(holds, 0.5), plain = Percentile(plain_us, 0.5);
  std::printf(
      "| %d | %.1f | %ld | %.0f%% | %.0f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f | %.2f | "
      "%ld | %s "
      "|\n",
      nodes, wall, commands,
      commands > 0 ? 100.0 * static_cast<double>(changes) / static_cast<double>(commands) : 0.0,
      static_cast<double>(commands) / wall, median / 1000, Percentile(holds, 0.99) / 1000,
      Percentile(holds, 1.0) / 1000, plain / 1000, plain > 0 ? median / plain : 0.0,
      Percentile(waits, 0.5) / 1000, Percentile(waits, 0.99) / 1000, Percentile(waits, 1.0) / 1000,
      commands > 0 ? cpu_s * 1000 / static_cast<double>(commands) : 0.0, lost, corrupt ? "yes" : "no");
  std::fflush(stdout);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
  return all_ended && lost == 0 && !corrupt;
}

}  // namespace
}  // namespace mossgate

int main(int argc, char** argv) {
  std::vector<int> counts = {4, 16, 64};
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--long") seconds = 180;
    if (i + 1 >= argc) break;
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--nodes") {
      counts.clear();
      std::stringstream list(argv[i + 1]);
      for (std::string n; std::getline(list, n, ',');) counts.push_back(std::atoi(n.c_str()));
    }
  }
  std::printf(
      "| nodes | seconds | commands | changed the game | commands/s | hold median ms | hold p99 ms | hold "
      "max ms | plain save "
      "median ms | ratio | wait median ms | wait p99 ms | wait max ms | CPU ms/command | lost updates | "
      "corrupt |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  bool ok = true;
  for (int n : counts) ok = mossgate::RunFor(n, seconds) && ok;
  return ok ? 0 : 1;
}
