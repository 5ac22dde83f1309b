// What a sysop sees on terminals the door cannot fully use: none at all,
// one that cannot place its cursor, one without UTF-8, one too small; and a
// door session whose drop file is missing. Each says so in plain words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

const GameSetup kTerminalGame = {.bbs = "Terminal BBS"};

TEST(NoTerminal, ALocalGameSaysItNeedsOneAndEndsWithTwo) {
  TempDir dir;
  InstallGame(dir, kTerminalGame);
  CommandResult r = RunCommand(MOSSGATE_BINARY, {"L"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "mossgate: a local game needs a terminal on standard input and output\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR"));

  // Start-up before the name prompt is as it was: no configuration, 1.
  TempDir bare;
  CommandResult none = RunCommand(MOSSGATE_BINARY, {"L"}, bare.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(bare.Read("MOSSGATE.ERR").find("ERROR:1   Invoving: MOSSGATE.CFG\r\n"), std::string::npos);
}

// Plays from the name prompt to the enrolment question and declines.
void PlayToTheEnrolmentAndLeave(PtySession& s) {
  ASSERT_TRUE(s.ExpectOutput("Enter your Name: ")) << s.Output();
  s.Send("Plain\r");
  ASSERT_TRUE(s.ExpectOutput("Press any key to continue...")) << s.Output();
  s.Send(" ");
  ASSERT_TRUE(s.ExpectOutput("Do you want to play MossGate? ")) << s.Output();
  s.Send("N\r");
  EXPECT_EQ(s.Wait(), 0) << s.Output();
}

TEST(PlainTerminal, DumbAndUnknownTerminalsGetPlainTextWithoutControlSequences) {
  for (const char* term : {"dumb", "no-such-terminal", ""}) {
    TempDir dir;
    InstallGame(dir, kTerminalGame);
    ProgramOptions o = LocalGame(dir);
    o.env = {{"TERM", term}, {"LC_ALL", "C.UTF-8"}};
    PtySession s(o);
    PlayToTheEnrolmentAndLeave(s);
    const std::string& out = s.Output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << term << ": " << out;
    EXPECT_NE(out.find("Enter your Name: Plain\r"), std::string::npos) << term << ": " << out;
    EXPECT_NE(out.find("M O S S  G A T E"), std::string::npos) << term;
    EXPECT_NE(out.find("SysOp: Sysop"), std::string::npos) << term;
    // The intro's box in UTF-8, and the goodbye once.
    EXPECT_NE(out.find("\u2550"), std::string::npos) << term;
    size_t goodbye = out.find("Slam! Crash! Bang!");
    ASSERT_NE(goodbye, std::string::npos) << term;
    EXPECT_EQ(out.find("Slam! Crash! Bang!", goodbye + 1), std::string::npos) << term;
    if (std::string(term) == "no-such-terminal") {
      EXPECT_NE(
          out.find("mossgate: the terminal type no-such-terminal is unknown; the local screen is plain text"),
          std::string::npos)
          << out;
    }
  }
}

TEST(PlainTerminal, AnAsciiLocaleGetsAsciiBoxes) {
  TempDir dir;
  InstallGame(dir, kTerminalGame);
  // A box around one word, in the PC's characters.
  dir.Write("MOSSGATE.ANS", "\x1b[2J\xda\xc4\xc4\xbf\r\n\xb3ok\xb3\r\n\xc0\xc4\xc4\xd9\r\n");
  ProgramOptions o = LocalGame(dir);
  o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  PtySession s(o);
  ASSERT_TRUE(s.Expect("Enter your Name: "));
  s.Send("Ascii\r");
  ASSERT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
  EXPECT_TRUE(s.Screen().Current().Contains("+--+")) << s.Screen().Current().Text();
  EXPECT_TRUE(s.Screen().Current().Contains("|ok|")) << s.Screen().Current().Text();
  s.Send(" ");
  ASSERT_TRUE(s.Expect("Do you want to play MossGate? "));
  s.Send("N\r");
  EXPECT_EQ(s.Wait(), 0);
  for (char c : s.Output()) ASSERT_LT(static_cast<uint8_t>(c), 0x80) << "only ASCII reaches the terminal";
}

TEST(SmallTerminal, SaysSoAndGoesOnWhenTheWindowGrows) {
  TempDir dir;
  InstallGame(dir, kTerminalGame);
  ProgramOptions o = LocalGame(dir);
  o.cols = 60;
  o.rows = 20;
  PtySession s(o);
  ASSERT_TRUE(s.ExpectScreen("This terminal is 60 by 20; MossGate needs 80 by 24 or more."))
      << s.Screen().Current().Text();
  EXPECT_FALSE(s.Screen().Current().Contains("Enter your Name")) << "nothing clipped is shown";
  s.Resize(80, 25);
  ASSERT_TRUE(s.ExpectScreen("Enter your Name: ")) << s.Screen().Current().Text();
  s.Send("Grown\r");
  ASSERT_TRUE(s.ExpectScreen("Press any key to continue...")) << s.Screen().Current().Text();

  // One row short, the game goes on without the status line.
  s.Resize(80, 24);
  s.Send(" ");
  ASSERT_TRUE(s.ExpectScreen("Do you want to play MossGate? ")) << s.Screen().Current().Text();
  s.Send("y\r");
  ASSERT_TRUE(s.ExpectScreen("Enter the Alias that you would like to use: ")) << s.Screen().Current().Text();
  s.Send("tiny\r");
  ASSERT_TRUE(s.ExpectScreen("Which: ")) << s.Screen().Current().Text();
  EXPECT_TRUE(s.Screen().Current().Contains("MOSS GATE MAIN MENU")) << s.Screen().Current().Text();
  EXPECT_FALSE(s.Screen().Current().Contains("F9-Kick Off")) << s.Screen().Current().Text();
  EXPECT_EQ(QuitFromMainMenu(s), 0);
}

TEST(MissingDropFile, NamesTheFileAndTheReasonAndKeepsTheStatus) {
  TempDir dir;
  InstallGame(dir, kTerminalGame);
  CommandResult missing = RunCommand(MOSSGATE_BINARY, {}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "mossgate: cannot read the drop file DOOR.SYS: No such file or directory\n");
  EXPECT_EQ(dir.Read("MOSSGATE.ERR"), "ERROR:2   Invoving: DOOR.SYS: No such file or directory\r\n");

  // A drop file that is there but cannot be read (as root nothing is
  // unreadable by its mode, so a folder stands in for it).
  ASSERT_EQ(mkdir(dir.PathOf("node1.sys").c_str(), 0755), 0);
  CommandResult unreadable = RunCommand(MOSSGATE_BINARY, {"-D", "node1.sys"}, dir.path());
  EXPECT_EQ(unreadable.status, 21);
  EXPECT_EQ(unreadable.err, "mossgate: cannot read the drop file node1.sys: Is a directory\n");
  EXPECT_NE(dir.Read("MOSSGATE.ERR").find("ERROR:2   Invoving: node1.sys: Is a directory\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace mossgate::e2e
