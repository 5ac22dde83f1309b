// What taking a league's packets costs as the league grows.
//
//   league_receive [--counts 10,100,1000]
//
// For each count N it writes the packets of N members, 99 commanders each,
// signed with the members' own Ed25519 keys, into a fresh inbound, then
// times mossgate's receive in a child process of its own (every packet
// checked and verified, the state written once) beside a plain read of
// the same files from disk, and prints both, their ratio, the time per
// packet and the child's peak memory. Linear growth shows as a time per
// packet and a ratio that stay level while N grows.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "league/exchange.h"
#include "os/posix_clock.h"
#include "os/posix_files.h"
#include "os/sodium_signatures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mossgate::FtnAddress;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Folder {
  std::string root, league_text;
};

// N members' packets in ROOT/in, and the league file that names them.
Folder Prepare(int n, mossgate::SodiumSignatures& sodium) {
  char tmpl[] = "/tmp/mossgate-league-bench-XXXXXX";
  Folder f{mkdtemp(tmpl), {}};
  fs::create_directories(f.root + "/in");
  fs::create_directories(f.root + "/out");
  std::string own_key;
  sodium.MakeKeyPair(f.root + "/own.key", own_key);
  f.league_text = "league Bench\nid BENCH\naddress 21:1/1\nboard Bench Board\nkey " + f.root +
                  "/own.key\noutbound " + f.root + "/out\ninbound " + f.root + "/in\n";
  mossgate::PosixFiles files;
  for (int m = 0; m < n; ++m) {
    FtnAddress a{21, 2 + m / 60000, 1 + m % 60000};
    std::string path = f.root + "/member.key", pub, secret;
    fs::remove(path);
    sodium.MakeKeyPair(path, pub);
    int err = 0;
    sodium.ReadSecretKey(path, secret, err);
    f.league_text +=
        "member " + a.Text() + " direct " + mossgate::HexText(pub) + " Member " + std::to_string(m) + "\n";
    mossgate::Packet p;
    p.league = "BENCH";
    p.from = a;
    p.sequence = 1;
    p.date = {3, 1, 2027};
    for (int c = 0; c < 99; ++c)
      p.standings.push_back(
          {"COMMANDER " + std::to_string(m) + "-" + std::to_string(c), 1000 + c, c, 500 * c, c % 10 == 0});
    (void)files.Replace(f.root + "/in/" + mossgate::PacketFileName(a, 1),
                        mossgate::WritePacket(p, sodium, secret));
  }
  fs::remove(f.root + "/member.key");
  return f;
}

// Runs f in a child; its time in seconds and its peak memory in KB.
template <typename F>
std::pair<double, long> InChild(F f) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(f() ? 0 : 1);
  int status = 0;
  rusage used{};
  wait4(pid, &status, 0, &used);
  double s = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "league_receive: the child failed\n");
    std::exit(1);
  }
  return {s, used.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {10, 100, 1000};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--counts") {
      counts.clear();
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) counts.push_back(std::atoi(item.c_str()));
    }
  }
  mossgate::SodiumSignatures sodium;
  std::printf("| packets | bytes | receive s | plain read s | ratio | receive us/packet | peak RSS KB |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int n : counts) {
    Folder f = Prepare(n, sodium);
    uintmax_t bytes = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(f.root + "/in")) bytes += e.file_size();
    // The plain reference: the same files read whole, in a child as well.
    auto [read_s, read_kb] = InChild([&] {
      mossgate::PosixFiles files;
      std::string data;
      size_t total = 0;
      for (const std::string& name : files.List(f.root + "/in/")) {
        if (files.Read(f.root + "/in/" + name, data) == 0) total += data.size();
      }
      return total == bytes;
    });
    (void)read_kb;
    auto [recv_s, recv_kb] = InChild([&] {
      mossgate::PosixFiles files;
      mossgate::PosixClock clock;
      mossgate::SodiumSignatures signatures;
      if (chdir(f.root.c_str()) != 0) return false;
      std::vector<std::string> faults;
      mossgate::League league = mossgate::ParseLeague(f.league_text, faults);
      if (!faults.empty()) return false;
      mossgate::LeagueEnv env{files, signatures, clock};
      mossgate::LeagueReport r = mossgate::ReceivePackets(env, league);
      return r.taken == n && r.refused == 0;
    });
    std::printf("| %d | %ju | %.3f | %.4f | %.0f | %.0f | %ld |\n", n, bytes, recv_s, read_s, recv_s / read_s,
                recv_s * 1e6 / n, recv_kb);
    std::error_code ec;
    fs::remove_all(f.root, ec);
  }
  return 0;
}
