// The program as a sysop runs it from the shell: the help, the version, a
// mistyped option, and the sysop commands, one of them while a caller plays.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// The entry names come in readdir's order, unsorted. A directory that cannot be opened gives an
// empty list, the same as an empty one.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  if (d != nullptr) closedir(d);
  return names;
}

CommandResult Mossgate(const TempDir& dir, const std::vector<std::string>& args) {
  return RunCommand(MOSSGATE_BINARY, args, dir.path());
}

// --help writes the usage to standard output with status 0, while a mistake writes one line and
// the same usage to standard error with status 2 and leaves standard output empty.
TEST(ProgramParameters, HelpVersionAndMistakesTouchNoFile) {
  TempDir dir;
  CommandResult help = Mossgate(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means the output
  // begins with this text.
  EXPECT_EQ(help.out.rfind("Usage: mossgate [L | -D DROPFILE]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("mossgate reset [--backup]"), std::string::npos);
  EXPECT_EQ(help.err, "");

  CommandResult version = Mossgate(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "MossGate 1.20\n");
  EXPECT_EQ(version.err, "");

  // An unknown long option, an unknown short one before a valid argument, a known command with an
  // unknown option, and an unknown command.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--frob"}, {"-x", "L"}, {"reset", "--all"}, {"init"}}) {
    CommandResult r = Mossgate(dir, wrong);
    EXPECT_EQ(r.status, 2) << wrong[0];
    EXPECT_EQ(r.out, "") << wrong[0];
    size_t first_end = r.err.find('\n');
    ASSERT_NE(first_end, std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("mossgate: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(first_end + 1), help.out) << "one line, then the usage";
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Names(dir).empty()) << Names(dir).front();
}

// A sysop's first mistakes: a word the door does not know, a door or a
// command in a folder that is no game's, an init into a folder not made yet.
// Each answers in words and leaves no file but the ones it says.
TEST(ProgramParameters, AFolderWithoutAConfigurationGetsOnlyWhatEachCommandSays) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> there_before;
    int status;
    std::vector<std::string> err_says;  // each somewhere on standard error
    std::vector<std::string> names_after;
  };
  const Case cases[] = {
      {{"help"}, {}, 2, {"mossgate: unknown command 'help'\nUsage: mossgate"}, {}},
      // The door: only the log line, and the folder and the way out on the shell.
      {{},
       {},
       1,
       {"<dir> is no game folder: MOSSGATE.CFG is missing", "mossgate init DIR"},
       {"MOSSGATE.ERR"}},
      {{"-D", "DOOR32.SYS"}, {"DOOR32.SYS"}, 1, {"<dir> is no game folder"}, {"DOOR32.SYS", "MOSSGATE.ERR"}},
      {{"L"}, {}, 1, {"<dir> is no game folder"}, {"MOSSGATE.ERR"}},
      {{"check"}, {}, 1, {}, {}},
      {{"players"}, {}, 1, {"mossgate init DIR"}, {}},
      // What check calls no game folder, init sets up, a game file kept.
      {{"init", "."},
       {"MOSSGATE.DAT"},
       0,
       {},
       {"MOSSGATE.ANS", "MOSSGATE.ASC", "MOSSGATE.CFG", "MOSSGATE.DAT", "MOSSGATE.DOC", "MOSSGATE.TRN"}},
      {{"init", "srv/mossgate/game"}, {}, 0, {}, {"srv"}},
      {{"init", "."}, {"MOSSGATE.CFG"}, 1, {"already holds a game (MOSSGATE.CFG)"}, {"MOSSGATE.CFG"}},
  };
  for (const Case& c : cases) {
    std::string shown = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    TempDir dir;
    for (const std::string& name : c.there_before) dir.Write(name, "kept");
    CommandResult r = Mossgate(dir, c.args);
    EXPECT_EQ(r.status, c.status) << shown << ": " << r.err;
    for (std::string says : c.err_says) {
      if (size_t at = says.find("<dir>"); at != std::string::npos) says.replace(at, 5, dir.path());
      EXPECT_NE(r.err.find(says), std::string::npos) << shown << ": " << r.err;
    }
    std::vector<std::string> names = Names(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names_after) << shown;
    for (const std::string& name : c.there_before) EXPECT_EQ(dir.Read(name), "kept") << shown;
    if (dir.Exists("MOSSGATE.ERR")) {
      EXPECT_EQ(dir.Read("MOSSGATE.ERR"), "ERROR:1   Invoving: MOSSGATE.CFG\r\n") << shown;
    }
  }

  // The folders an init makes, and a game folder the door plays in.
  TempDir dir;
  ASSERT_EQ(Mossgate(dir, {"init", "srv/mossgate/game"}).status, 0);
  EXPECT_TRUE(dir.Exists("srv/mossgate/game/MOSSGATE.CFG"));
  TempDir other;
  ASSERT_EQ(Mossgate(other, {"init", other.PathOf("a/b")}).status, 0);
  EXPECT_TRUE(other.Exists("a/b/MOSSGATE.TRN"));
}

// The door as a BBS starts it, with a mistake in the folder's set-up: each
// ends with a status, a line on standard error that names the fault, and
// the log. The caller is on standard input, which has ended.
TEST(DoorStart, EachMistakeInTheSetUpIsNamedWithAStatus) {
  struct Case {
    const char* what;
    std::string type;               // line 6
    std::vector<std::string> args;  // or the port the drop file names
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string err_says;  // empty: nothing on standard error
    std::string logged;    // MOSSGATE.ERR
  };
  const Case cases[] = {
      {"line 6 in small letters", "gap", {}, {}, 0, "", ""},
      {"AUTO in small letters", "auto", {"-D", "DOOR.SYS"}, {}, 0, "", ""},
      {"an unknown type",
       "GAPP",
       {},
       {},
       1,
       "line 6 names the drop-file type 'GAPP', which the door does not read",
       "ERROR:3   Invoving: DOOR.SYS NOT READ: LINE 6 NAMES NO DROP-FILE TYPE (GAPP)\r\n"},
      {"a serial device that is not there",
       "GAP",
       {"COM1"},
       {{"MOSSGATE_COM1", "/dev/nonexistent"}},
       ENOENT,
       "cannot open COM1 /dev/nonexistent: No such file or directory",
       "ERROR:25   Invoving: COM1 /dev/nonexistent: No such file or directory\r\n"},
      {"a port the door has not",
       "GAP",
       {"COM3"},
       {},
       1,
       "names COM3; the door has COM1 and COM2",
       "ERROR:25   Invoving: COM3\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    InstallGame(dir, {.bbs = "BBS", .type = c.type});
    WriteStdioDoorSys(dir, "JOHN DOE");
    std::vector<std::string> args = c.args;
    if (!args.empty() && args[0].rfind("COM", 0) == 0) {
      // The drop file names that port; the door starts without parameters.
      dir.Write("DOOR.SYS", args[0] + ":" + dir.Read("DOOR.SYS").substr(5));
      args.clear();
    }
    CommandResult r = RunCommand(MOSSGATE_BINARY, args, dir.path(), Millis(10000), c.env);
    const std::string& err = r.err;
    EXPECT_EQ(r.status, c.status) << c.what << ": " << err;
    if (c.err_says.empty()) {
      EXPECT_EQ(err, "") << c.what;
    } else {
      EXPECT_NE(err.find(c.err_says), std::string::npos) << c.what << ": " << err;
    }
    EXPECT_EQ(dir.Read("MOSSGATE.ERR"), c.logged) << c.what;
    // A session ran when the drop file was read: the bulletins show it.
    EXPECT_EQ(dir.Exists("HISCORE.TXT"), c.status == 0) << c.what;
  }
}

std::string TodaysDate() {
  std::time_t now = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&now));
  return buf;
}

// reset and remove change the game for good: on a terminal they ask first,
// from a script they want --yes, and without it they do nothing.
TEST(SysopCommands, ResetAndRemoveAskOnATerminalAndWantYesWithout) {
  struct Case {
    std::vector<std::string> args;
    bool terminal;
    std::string answer;  // typed on the terminal
    int status;
    std::string says;  // on standard error without a terminal, else on the screen
    bool changed;
  };
  const Case cases[] = {
      {{"reset"}, false, "", 2, "reset asks first, and there is no terminal to ask on: add --yes", false},
      {{"remove", "annie"}, false, "", 2, "remove asks first", false},
      {{"reset", "--yes"}, false, "", 0, "", true},
      {{"remove", "annie", "--yes"}, false, "", 0, "", true},
      {{"reset"}, true, "n", 1, "Nothing was changed.", false},
      {{"remove", "annie"}, true, "", 1, "Nothing was changed.", false},
      {{"remove", "annie"}, true, "y", 0, "Removed ANN LEE (ANNIE)", true},
      {{"reset", "--backup"}, true, "Y", 0, "A new game has begun.", true},
  };
  for (const Case& c : cases) {
    std::string shown = c.args[0] + (c.terminal ? " on a terminal, " + c.answer : " from a script");
    TempDir dir;
    InstallConfig(dir, "Sysop BBS");
    dir.InstallShippedTexts();
    std::string why;
    {
      PtySession s(LocalGame(dir));
      ASSERT_TRUE(Enrol(s, "Ann Lee", "Annie", why)) << why;
      ASSERT_EQ(QuitFromMainMenu(s), 0);
    }
    const std::string game = dir.Read("MOSSGATE.DAT");
    if (c.terminal) {
      ProgramOptions o = LocalGame(dir);
      o.args = c.args;
      PtySession s(o);
      ASSERT_TRUE(s.Expect("? (y/N) ")) << shown << ": " << s.Screen().Current().Text();
      s.Send(c.answer + "\r");
      EXPECT_EQ(s.Wait(), c.status) << shown;
      EXPECT_TRUE(s.Screen().Current().Contains(c.says)) << shown << ": " << s.Screen().Current().Text();
    } else {
      CommandResult r = Mossgate(dir, c.args);
      EXPECT_EQ(r.status, c.status) << shown << ": " << r.err;
      if (c.says.empty()) {
        EXPECT_EQ(r.err, "") << shown;
      } else {
        EXPECT_EQ(r.err.rfind("mossgate: " + c.says, 0), 0u) << shown << ": " << r.err;
        EXPECT_NE(r.err.find("\nUsage: mossgate"), std::string::npos) << shown << ": " << r.err;
      }
    }
    EXPECT_EQ(dir.Read("MOSSGATE.DAT") != game, c.changed) << shown;
    EXPECT_EQ(dir.Exists("backup-" + TodaysDate()), c.args.size() > 1 && c.args[1] == "--backup") << shown;
  }
}

TEST(SysopCommands, WorkBesideASessionAndChangeNothingUnderIt) {
  TempDir dir;
  InstallGame(dir, {.bbs = "Sysop BBS", .play = kOneNodeAtATime});
  std::string why;
  {
    PtySession s(LocalGame(dir));
    ASSERT_TRUE(Enrol(s, "Ann Lee", "Annie", why)) << why;

    // Reading goes on while Ann plays.
    CommandResult players = Mossgate(dir, {"players"});
    EXPECT_EQ(players.status, 0) << players.err;
    EXPECT_EQ(players.out.rfind("A session is playing now", 0), 0u) << players.out;
    EXPECT_NE(players.out.find("   1  ANN LEE"), std::string::npos) << players.out;

    // Changing waits for the session, then gives up and leaves the game.
    std::string dat = dir.Read("MOSSGATE.DAT");
    auto start = std::chrono::steady_clock::now();
    CommandResult remove = Mossgate(dir, {"remove", "--yes", "annie"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(remove.status, 1);
    EXPECT_NE(remove.err.find("a session is playing in this folder"), std::string::npos) << remove.err;
    EXPECT_EQ(dir.Read("MOSSGATE.DAT"), dat);

    ASSERT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }

  CommandResult players = Mossgate(dir, {"players"});
  EXPECT_EQ(players.status, 0);
  EXPECT_NE(players.out.find("ANNIE"), std::string::npos) << players.out;
  EXPECT_EQ(players.out.substr(players.out.size() - 11), TodaysDate() + "\n") << players.out;

  CommandResult check = Mossgate(dir, {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("The game folder is in order."), std::string::npos) << check.out;

  CommandResult remove = Mossgate(dir, {"remove", "--yes", "Ann", "Lee"});
  EXPECT_EQ(remove.status, 0) << remove.err;
  EXPECT_EQ(remove.out, "Removed ANN LEE (ANNIE); 1 sector is neutral now.\n");
  EXPECT_EQ(Mossgate(dir, {"players"}).out, "No players yet.\n");

  std::string old_game = dir.Read("MOSSGATE.DAT");
  CommandResult reset = Mossgate(dir, {"reset", "--backup", "--yes"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(dir.Read("backup-" + TodaysDate() + "/MOSSGATE.DAT"), old_game);
  EXPECT_NE(dir.Read("MOSSGATE.DAT"), old_game);
  EXPECT_EQ(dir.Read("MOSSGATE.DAT").size(), 23129u);
  EXPECT_TRUE(dir.Exists("MOSSGATE.CFG"));
}

}  // namespace
}  // namespace mossgate::e2e
