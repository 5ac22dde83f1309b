// A league of three boards in memory, 21:1/100 to 21:1/102, each with its
// own files and key, for the league's tests: the league file of each, and
// a way to carry what one board's mailer would send to another's inbound.
#pragma once

#include <string>
#include <vector>

#include "league/league_file.h"
#include "testing/fake_signatures.h"
#include "testing/fakes.h"

namespace mossgate::testing {

struct LeagueBoard {
  FakeFiles files;
  FakeClock clock;
  std::string league_text;  // MOSSGATE.LGE as written
  League league;
};

class LeagueBoards {
 public:
  static constexpr int kBoards = 3;
  FakeSignatures signatures;
  LeagueBoard boards[kBoards];

  LeagueBoards() {
    for (int i = 0; i < kBoards; ++i) {
      std::string key;
      (void)signatures.MakeKeyPair(KeyPath(i), key);
      keys_.push_back(key);
    }
    for (int i = 0; i < kBoards; ++i) {
      LeagueBoard& b = boards[i];
      b.league_text = LeagueText(i);
      b.files.files[kLeagueFile] = b.league_text;
      std::vector<std::string> faults;
      b.league = ParseLeague(b.league_text, faults);
      b.files.directories.insert("/in/" + std::to_string(i) + "/");
      b.files.directories.insert("/out/" + std::to_string(i) + "/");
    }
  }

  static std::string KeyPath(int i) { return "/keys/board" + std::to_string(i) + ".key"; }
  static std::string Address(int i) { return "21:1/" + std::to_string(100 + i); }
  static std::string BoardName(int i) { return "Board Number " + std::to_string(i + 1); }
  const std::string& PublicKey(int i) const { return keys_[i]; }

  std::string LeagueText(int i) const {
    std::string text = "# a test league\nleague Mossy Rim\nid MOSSRIM\naddress " + Address(i) + "\nboard " +
                       BoardName(i) + "\nkey " + KeyPath(i) + "\noutbound /out/" + std::to_string(i) +
                       "\ninbound /in/" + std::to_string(i) + "\n";
    for (int m = 0; m < kBoards; ++m)
      text += "member " + Address(m) + " direct " + HexText(keys_[m]) + " " + BoardName(m) + "\n";
    return text;
  }

  static void Rename(FakeFiles& files, const std::string& from, const std::string& to) {
    files.files[to] = files.Get(from);
    files.files.erase(from);
  }

  // What board from's mailer carries to board to: every file its flow
  // file for to names, into to's inbound (a ^ file goes once sent).
  int Carry(int from, int to) {
    FakeFiles& src = boards[from].files;
    std::string flow = "/out/" + std::to_string(from) + "/" + boards[to].league.address.FlowName() + ".flo";
    int carried = 0;
    std::string text = src.Get(flow);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      bool remove = !line.empty() && line[0] == '^';
      std::string path = remove ? line.substr(1) : line;
      auto it = src.files.find(path);
      if (it == src.files.end()) continue;
      std::string name = path.substr(path.rfind('/') + 1);
      boards[to].files.files["/in/" + std::to_string(to) + "/" + name] = it->second;
      if (remove) src.files.erase(it);
      ++carried;
    }
    src.files.erase(flow);
    return carried;
  }

 private:
  std::vector<std::string> keys_;
};

}  // namespace mossgate::testing
