// Three boards play one league over the real binkd on 127.0.0.1: each a
// game folder with its own mailer, its own port and address (21:1/100 to
// 21:1/102) and session passwords. A day's maintenance writes each board's
// packet, the mailers carry them, and a session start takes them in; then
// bad packets in an inbound are refused and nothing of them is applied.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

namespace fs = std::filesystem;

const char kBinkd[] = "/usr/sbin/binkd";
constexpr int kBoards = 3;

std::string Address(int i) { return "21:1/" + std::to_string(100 + i); }
std::string Alias(int i) { return std::string("COMMANDER ") + static_cast<char>('A' + i); }
std::string BoardName(int i) {
  const char* const names[] = {"Board One", "Board Two", "Board Three"};
  return names[i];
}

// A port nobody listens on now, from the system.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Board {
  TempDir dir;
  int port = 0;
  pid_t binkd = -1;
  std::string member_line;
  std::string Path(const std::string& name) const { return dir.PathOf(name); }
};

class League : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kBinkd, X_OK) != 0) GTEST_SKIP() << "binkd is not installed (scripts/ensure-deps.sh)";
    for (int i = 0; i < kBoards; ++i) {
      boards_[i] = std::make_unique<Board>();
      Board& b = *boards_[i];
      b.port = FreePort();
      InstallConfig(b.dir, BoardName(i));
      b.dir.InstallShippedTexts();
      for (const char* sub : {"outb", "in", "insecure", "tmp"}) mkdir(b.Path(sub).c_str(), 0755);
      b.dir.Write("MOSSGATE.LGE", "# the test league\nleague Mossy Rim\nid MOSSRIM\naddress " + Address(i) +
                                      "\nboard " + BoardName(i) + "\nkey " + b.Path("league.key") +
                                      "\noutbound " + b.Path("outb") + "\ninbound " + b.Path("in") + "\n");
      CommandResult key = RunCommand(MOSSGATE_BINARY, {"league", "keygen"}, b.dir.path());
      ASSERT_EQ(key.status, 0) << key.err;
      size_t at = key.out.find("member ");
      ASSERT_NE(at, std::string::npos) << key.out;
      b.member_line = key.out.substr(at);
    }
    for (int i = 0; i < kBoards; ++i) {
      Board& b = *boards_[i];
      std::string league = b.dir.Read("MOSSGATE.LGE");
      for (int m = 0; m < kBoards; ++m) league += boards_[m]->member_line;
      b.dir.Write("MOSSGATE.LGE", league);
      std::string config =
          "domain league " + b.Path("outb") + " 21\naddress " + Address(i) + "@league\nsysname \"" +
          BoardName(i) + "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\niport " +
          std::to_string(b.port) + "\ninbound " + b.Path("in") + "\ninbound-nonsecure " + b.Path("insecure") +
          "\ntemp-inbound " + b.Path("tmp") + "\nlog " + b.Path("binkd.log") + "\nconlog 2\n";
      for (int m = 0; m < kBoards; ++m) {
        if (m != i)
          config += "node " + Address(m) + "@league 127.0.0.1:" + std::to_string(boards_[m]->port) + " PW" +
                    std::to_string(std::min(i, m)) + std::to_string(std::max(i, m)) + "\n";
      }
      b.dir.Write("binkd.cfg", config);
      b.dir.Write("server.cfg", config + "pid-file " + b.Path("binkd.pid") + "\n");
    }
  }

  void TearDown() override {
    for (auto& b : boards_) {
      if (b && b->binkd > 0) {
        kill(b->binkd, SIGTERM);
        waitpid(b->binkd, nullptr, 0);
      }
    }
  }

  void StartMailers() {
    for (auto& b : boards_) {
      pid_t pid = fork();
      if (pid == 0) {
        std::string out = b->Path("binkd.out");
        freopen(out.c_str(), "w", stdout);
        freopen(out.c_str(), "a", stderr);
        execl(kBinkd, kBinkd, "-s", b->Path("server.cfg").c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      b->binkd = pid;
    }
    for (auto& b : boards_) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!Listening(b->port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(Listening(b->port)) << b->dir.Read("binkd.out");
    }
  }

  // Every mailer polls every other: whatever waits for either side goes.
  void PollAll() {
    for (int i = 0; i < kBoards; ++i) {
      for (int m = i + 1; m < kBoards; ++m) Poll(i, m);
    }
  }
  void Poll(int from, int to) {
    // -p: a client that calls every node it holds mail for, and -P to,
    // and ends.
    CommandResult r =
        RunCommand(kBinkd, {"-p", "-P", Address(to) + "@league", boards_[from]->Path("binkd.cfg")},
                   boards_[from]->dir.path(), Millis(30000));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  // Board i's commander, enrolled before, up to the intro's key.
  static void LogIn(PtySession& s, int i) {
    EXPECT_TRUE(s.Expect("Enter your Name: ")) << s.Screen().Current().Text();
    s.Send("Sysop " + std::to_string(i) + "\r");
    EXPECT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
    s.Send(" ");
  }

  // A local session on the date: the commander of board i enrols (or logs
  // in), then keys; the screen text when keys end at the main menu.
  std::string Session(int i, const std::string& when, bool enrol, const std::string& after_login = "") {
    PtySession s(UnderFaketime(when, MOSSGATE_BINARY, {"L"}, boards_[i]->dir.path()));
    std::string why;
    if (enrol) {
      EXPECT_TRUE(Enrol(s, "Sysop " + std::to_string(i), Alias(i), why)) << why;
    } else {
      LogIn(s, i);
      if (!after_login.empty()) {
        EXPECT_TRUE(s.Expect(after_login)) << s.Screen().Current().Text();
        s.Send(" ");
      }
      EXPECT_TRUE(s.Expect("Which: ")) << s.Screen().Current().Text();
    }
    std::string shown;
    s.Send("C\r");
    if (s.Expect("or <ENTER> to go back: ")) shown = s.Screen().Current().Text();
    s.Send("\r");
    EXPECT_TRUE(s.Expect("Which: "));
    EXPECT_EQ(QuitFromMainMenu(s), 0);
    return shown;
  }

  std::unique_ptr<Board> boards_[kBoards];
};

TEST_F(League, ThreeBoardsOnRealBinkdShareStandingsMailAndRefuseBadPackets) {
  StartMailers();
  // Day one: a commander on each board. Day two: the maintenance writes
  // each board's packet, with its commander in it.
  for (int i = 0; i < kBoards; ++i) Session(i, "2027-02-01 10:00:00", true);
  for (int i = 0; i < kBoards; ++i) Session(i, "2027-02-02 10:00:00", false);
  for (int i = 0; i < kBoards; ++i) {
    std::string log = boards_[i]->dir.Read("MOSSGATE.LLG");
    EXPECT_NE(log.find("sent " +
                       std::string(i == 0   ? "00010064"
                                   : i == 1 ? "00010065"
                                            : "00010066") +
                       "-1.mgl: 1 commander, 0 winners, 0 letters, to 2 mailers"),
              std::string::npos)
        << log;
  }
  // What board one sends is kept before the mailer takes it, for later.
  const std::string sent_by_one = boards_[0]->dir.Read("outb/mossgate/00010065/00010064-1.mgl");
  ASSERT_FALSE(sent_by_one.empty());
  PollAll();
  for (int i = 0; i < kBoards; ++i) EXPECT_EQ(Names(boards_[i]->Path("in")).size(), 2u) << i;
  EXPECT_TRUE(Names(boards_[0]->Path("insecure")).empty());

  // The next start takes them: every board's league screen and bulletin
  // show all three boards' commanders.
  for (int i = 0; i < kBoards; ++i) {
    std::string screen = Session(i, "2027-02-02 12:00:00", false);
    std::string bulletin = boards_[i]->dir.Read("LEAGUE.TXT");
    for (int m = 0; m < kBoards; ++m) {
      EXPECT_NE(screen.find(Alias(m)), std::string::npos) << i << ":\n" << screen;
      EXPECT_NE(screen.find(BoardName(m)), std::string::npos) << i << ":\n" << screen;
      EXPECT_NE(bulletin.find(Alias(m)), std::string::npos) << i << ":\n" << bulletin;
    }
    EXPECT_NE(boards_[i]->dir.Read("LEAGUE.ANS").find(Alias((i + 1) % kBoards)), std::string::npos);
    EXPECT_TRUE(Names(boards_[i]->Path("in")).empty()) << i;
  }

  // A league letter from board one's commander to board three's.
  {
    PtySession s(UnderFaketime("2027-02-02 13:00:00", MOSSGATE_BINARY, {"L"}, boards_[0]->dir.path()));
    LogIn(s, 0);
    ASSERT_TRUE(s.Expect("Which: "));
    s.Send("C\r");
    ASSERT_TRUE(s.Expect("or <ENTER> to go back: "));
    s.Send("M\r");
    ASSERT_TRUE(s.Expect("Enter # of the board to send to: ")) << s.Screen().Current().Text();
    s.Send("2\r");
    ASSERT_TRUE(s.Expect("Enter the alias of the commander on Board Three: ")) << s.Screen().Current().Text();
    s.Send(Alias(2) + "\r");
    ASSERT_TRUE(s.Expect(" 1: "));
    s.Send("Greetings across the rim.\r");
    ASSERT_TRUE(s.Expect(" 2: "));
    s.Send("\r");
    ASSERT_TRUE(s.Expect("[A]bort, [S]ave: "));
    s.Send("S\r");
    ASSERT_TRUE(s.Expect("it goes with the next league packet.")) << s.Screen().Current().Text();
    ASSERT_TRUE(s.Expect("Which: "));
    EXPECT_EQ(QuitFromMainMenu(s), 0);
  }
  Session(0, "2027-02-03 10:00:00", false);
  Poll(0, 2);
  {
    PtySession s(UnderFaketime("2027-02-03 11:00:00", MOSSGATE_BINARY, {"L"}, boards_[2]->dir.path()));
    LogIn(s, 2);
    ASSERT_TRUE(s.Expect("League Message From COMMANDER A of Board One", Millis(10000)))
        << s.Screen().Current().Text();
    EXPECT_TRUE(s.Expect("Greetings across the rim."));
    s.Send(" ");
    ASSERT_TRUE(s.Expect("Which: "));
    EXPECT_EQ(QuitFromMainMenu(s), 0);
  }

  // Bad packets in board two's inbound: a replay of what it took, a forged
  // one, one cut short and one too big. All are refused, nothing changes.
  // binkd -p calls every node it holds mail for: board one's day-three
  // packet reached board two too. Taken first, so that what follows is
  // the bad packets alone.
  ASSERT_EQ(RunCommand(MOSSGATE_BINARY, {"league", "receive"}, boards_[1]->dir.path()).status, 0);
  const std::string in = boards_[1]->Path("in") + "/";
  const std::string state = boards_[1]->dir.Read("MOSSGATE.LGS");
  ASSERT_NE(state.find("board 21:1/100 2 2027-02-03"), std::string::npos) << state;
  std::string forged = sent_by_one;
  forged.replace(forged.find("sequence 1\n"), 11, "sequence 9\n");
  boards_[1]->dir.Write("in/00010064-1.mgl", sent_by_one);
  boards_[1]->dir.Write("in/00010064-9.mgl", forged);
  boards_[1]->dir.Write("in/00010064-10.mgl", sent_by_one.substr(0, sent_by_one.size() - 30));
  boards_[1]->dir.Write("in/00010064-11.mgl", std::string(200 * 1024, 'x') + "\n");
  CommandResult r = RunCommand(MOSSGATE_BINARY, {"league", "receive"}, boards_[1]->dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(boards_[1]->dir.Read("MOSSGATE.LGS"), state);
  EXPECT_EQ(Names(in + "refused"), (std::vector<std::string>{"00010064-1.mgl", "00010064-10.mgl",
                                                             "00010064-11.mgl", "00010064-9.mgl"}));
  EXPECT_EQ(boards_[1]->dir.Read("in/refused/00010064-9.mgl"), forged);
  const std::string log = boards_[1]->dir.Read("MOSSGATE.LLG");
  for (const char* why : {"refused 00010064-1.mgl: sequence 1 from 21:1/100, already taken up to",
                          "refused 00010064-9.mgl: not signed by 21:1/100's key",
                          "refused 00010064-10.mgl: cut short", "refused 00010064-11.mgl: over 131072 bytes"})
    EXPECT_NE(log.find(why), std::string::npos) << why << "\n" << log;
  CommandResult status = RunCommand(MOSSGATE_BINARY, {"league", "status"}, boards_[1]->dir.path());
  EXPECT_NE(status.out.find("Refused packets (4):"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("21:1/100      Board One"), std::string::npos) << status.out;
  // The binkd log names the password-protected sessions.
  EXPECT_NE(boards_[1]->dir.Read("binkd.log").find("pwd protected session"), std::string::npos);
}

}  // namespace
}  // namespace mossgate::e2e
