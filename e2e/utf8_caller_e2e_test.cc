// Callers whose terminals take UTF-8, played with a real terminal: tmux in a
// UTF-8 locale is the caller's terminal, the door runs in its pane on
// standard input and output as under a host. What the pane shows is read
// back as text and as colours. A CP437 caller on the test terminal then
// sees what the UTF-8 caller typed, as the CP437 it is stored in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using testing::Visible;

const char kTmux[] = "/usr/bin/tmux";

// One tmux server of its own, its pane 80 by 25 with no status line, and a
// pane that stays once the door has ended so its last screen can be read.
class TmuxTerminal {
 public:
  TmuxTerminal(const TempDir& dir, const std::string& command) : dir_(dir) {
    dir_.Write("tmux.conf", "set -g remain-on-exit on\nset -g status off\n");
    Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "caller", command});
  }
  ~TmuxTerminal() { Tmux({"kill-server"}); }

  // The pane's rows as UTF-8; with colours, with the SGR sequences tmux
  // knows the cells by.
  std::string Screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "caller"};
    if (colours) args.push_back("-e");
    return Tmux(args);
  }
  // Types the text as the caller's keys, then Enter when asked.
  void Type(const std::string& text, bool enter = true) {
    if (!text.empty()) Tmux({"send-keys", "-t", "caller", "-l", text});
    if (enter) Tmux({"send-keys", "-t", "caller", "Enter"});
  }
  // Clears the pane, types the keys and Enter, and waits for text: what
  // was on the screen before cannot answer for what comes.
  bool Step(const std::string& keys, const std::string& text) {
    Tmux({"send-keys", "-R", "-t", "caller"});
    Type(keys);
    return WaitFor(text);
  }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; });
  }
  // Until the door in the pane has ended.
  bool WaitEnded() {
    return WaitUntil([&] {
      return Tmux({"display-message", "-p", "-t", "caller", "#{pane_dead}"}) == "1\n";
    });
  }

 private:
  std::string Tmux(std::vector<std::string> args) {
    std::vector<std::string> all = {
        "LC_ALL=C.UTF-8", kTmux, "-u", "-S", dir_.PathOf("tmux.sock"), "-f", dir_.PathOf("tmux.conf")};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommand("/usr/bin/env", all, dir_.path()).out;
  }

  static bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  const TempDir& dir_;
};

// The door in the pane for a caller named name on standard input and
// output, ANSI or plain, with the parameters after -D DOOR.SYS.
std::string DoorCommand(const TempDir& dir, const std::string& name, bool ansi, const std::string& params) {
  WriteStdioDoorSys(dir, name);
  if (!ansi) {
    std::string drop = dir.Read("DOOR.SYS");
    drop.replace(drop.find("GR"), 2, "NG");
    dir.Write("DOOR.SYS", drop);
  }
  return std::string("cd '") + dir.path() + "' && exec env MOSSGATE_COM1= '" + MOSSGATE_BINARY +
         "' -D DOOR.SYS " + params;
}

// An alias is kept in capitals, A to Z: the accented letters stay as typed.
const char kTypedAlias[] = "J\u00e9r\u00f4me M\u00fcller";
const char kShownAlias[] = "J\u00e9R\u00f4ME M\u00fcLLER";
const char kAliasCp437[] = "J\x82R\x93ME M\x81LLER";

// A caller on the test terminal, which speaks CP437 and answers no
// question, on standard input and output; charset for MOSSGATE_CHARSET.
ProgramOptions Cp437Caller(const TempDir& dir, const std::string& name, const std::string& charset = "") {
  WriteStdioDoorSys(dir, name);
  ProgramOptions o;
  o.binary = MOSSGATE_BINARY;
  o.args = {"-D", "DOOR.SYS"};
  o.working_dir = dir.path();
  o.env = {{"MOSSGATE_COM1", ""}, {"MOSSGATE_CHARSET", charset}};
  return o;
}

// Until the raw output holds text.
bool OutputHas(PtySession& s, const std::string& text) {
  return s.WaitUntil([&] { return s.Output().find(text) != std::string::npos; });
}

const char kQuestion[] = "Do you want the SysOp to View your game? (Y/N)";

TEST(Utf8Caller, SeesTheGameAsDrawnAndTypesANameEveryCallerSeesRight) {
  TempDir dir;
  InstallGame(dir);
  {
    TmuxTerminal t(dir, DoorCommand(dir, "ANN LEE", true, "--charset=utf8"));
    ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Screen();
    // The title: its frame and its big letters.
    ASSERT_TRUE(t.Step("y", "Do you want to play MossGate?")) << t.Screen();
    std::string title = t.Screen();
    EXPECT_NE(title.find("\u2551"), std::string::npos) << title;
    EXPECT_GE(Count(title, "\u2588"), 50u) << title;
    EXPECT_EQ(title.find("\u00c9\u00cd"), std::string::npos) << "Latin-1 letters for the frame:\n" << title;
    ASSERT_TRUE(t.Step("y", "Enter the Alias that you would like to use:")) << t.Screen();
    ASSERT_TRUE(t.Step(kTypedAlias, "Which:")) << t.Screen();

    // The colour map: every sector a square, in colour.
    ASSERT_TRUE(t.Step("V", "Press any key to continue...")) << t.Screen();
    EXPECT_NE(t.Screen().find("\u2588 - Where your Main Fleet is Located"), std::string::npos) << t.Screen();
    EXPECT_EQ(Count(t.Screen(), "\u25a0"), size_t{MapWidth} * MapHeight) << t.Screen();
    std::string colours = t.Screen(true);
    // Un-occupied sectors yellow, the fleet's own blue on grey.
    EXPECT_NE(colours.find("\x1b[33m \u25a0 \u25a0"), std::string::npos) << Visible(colours);
    EXPECT_NE(colours.find("\x1b[34m\x1b[47m\u25a0"), std::string::npos) << Visible(colours);
    ASSERT_TRUE(t.Step("", "Which:")) << t.Screen();

    ASSERT_TRUE(t.Step("R", "Press any key to continue...")) << t.Screen();
    EXPECT_NE(t.Screen().find(std::string(" 1.  ") + kShownAlias), std::string::npos) << t.Screen();
    ASSERT_TRUE(t.Step("", "Which:")) << t.Screen();
    ASSERT_TRUE(t.Step("Q", "Are you sure you want to quit?")) << t.Screen();
    t.Type("Y");
    ASSERT_TRUE(t.WaitEnded()) << t.Screen();
  }
  EXPECT_EQ(Visible(StoredString(dir.Read("MOSSGATE.DAT"), kAlias)), Visible(kAliasCp437));

  // A plain caller on a UTF-8 terminal: the character map, and the alias.
  {
    TmuxTerminal t(dir, DoorCommand(dir, "BOB RAY", false, "--charset=utf8"));
    ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Screen();
    ASSERT_TRUE(t.Step("y", "Do you want to play MossGate?")) << t.Screen();
    ASSERT_TRUE(t.Step("y", "Enter the Alias that you would like to use:")) << t.Screen();
    ASSERT_TRUE(t.Step("Bob", "Which:")) << t.Screen();
    ASSERT_TRUE(t.Step("V", "X = Where your Main Fleet is Located")) << t.Screen();
    std::string map = t.Screen();
    // Every sector a character on its row, the fleet's an X.
    std::string cells;
    std::istringstream rows(map);
    for (std::string row; std::getline(rows, row);) {
      int label = std::atoi(row.substr(0, 2).c_str());
      if (label < 1 || label > MapHeight || row.size() < 3) continue;
      for (size_t i = 3; i < row.size(); i += 2) cells.push_back(row[i]);
    }
    EXPECT_EQ(cells.size(), size_t{MapWidth} * MapHeight) << map;
    EXPECT_EQ(Count(cells, "X"), 1u) << map;
    EXPECT_EQ(cells.find_first_not_of("X-*&"), std::string::npos) << map;
    ASSERT_TRUE(t.Step("", "Which:")) << t.Screen();
    ASSERT_TRUE(t.Step("R", kShownAlias)) << t.Screen();
  }

  // A CP437 caller gets the stored bytes as they are.
  PtySession s(Cp437Caller(dir, "CY DEE"));
  std::string why;
  ASSERT_TRUE(Enrol(s, "", "Cy", why)) << why << Visible(s.Output());
  s.Send("R\r");
  EXPECT_TRUE(OutputHas(s, kAliasCp437)) << Visible(s.Output());
}

// AUTO asks the terminal: tmux answers as a UTF-8 terminal does; the test
// terminal never answers, and the door goes on in CP437 within its bound.
TEST(Utf8Caller, AutoTakesTheTerminalsAnswerOrCp437WithoutOne) {
  TempDir dir;
  InstallGame(dir);
  {
    TmuxTerminal t(dir, DoorCommand(dir, "ANN LEE", true, "--charset=auto"));
    ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Screen();
    // The probe's glyph is gone again.
    EXPECT_EQ(t.Screen().find("\u00e9"), std::string::npos) << t.Screen();
    ASSERT_TRUE(t.Step("y", "Do you want to play MossGate?")) << t.Screen();
    EXPECT_GE(Count(t.Screen(), "\u2588"), 50u) << t.Screen();
  }
  PtySession s(Cp437Caller(dir, "BOB RAY", "auto"));
  ASSERT_TRUE(OutputHas(s, "\r\xc3\xa9\x1b[6n")) << Visible(s.Output());
  auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(OutputHas(s, std::string("\r\x1b[K") + kQuestion)) << Visible(s.Output());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
  s.Send("y\r");
  ASSERT_TRUE(s.ExpectOutput("Do you want to play MossGate? ")) << Visible(s.Output());
  // CP437 as ever: the title's frame as its bytes.
  EXPECT_NE(s.Output().find("\xc9\xcd\xcd"), std::string::npos) << Visible(s.Output());
}

}  // namespace
}  // namespace mossgate::e2e
