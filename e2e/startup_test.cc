// The program as a BBS or a sysop starts it: local games on a terminal,
// door sessions without one, and the ways start-up fails.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// A game directory as the sysop sets it up, before the first game.
const GameSetup kBareGame = {.intro = Intro::kNone};

ProgramOptions Local(const TempDir& dir) {
  ProgramOptions o = LocalGame(dir);
  o.env = {{"MOSSGATE_SCREEN_DUMP", dir.PathOf("screen.txt")}};
  return o;
}

TEST(LocalGame, AsksTheNameShowsTheTitleCreatesTheGameAndSaysGoodbye) {
  TempDir dir;
  InstallGame(dir, kBareGame);
  PtySession s(Local(dir));
  ASSERT_TRUE(s.Expect("Enter your Name: ")) << s.Screen().Current().Text();
  s.Send("Tester\r");
  ASSERT_TRUE(s.Expect("Do you want to play MossGate? ")) << s.Screen().Current().Text();
  // The title as drawn, in white on blue.
  const VtGrid& drawn = s.Screen().Current();
  auto [row, col] = drawn.Find("M O S S  G A T E");
  ASSERT_NE(row, 0) << drawn.Text();
  EXPECT_EQ(drawn.At(col, row).fg, 15);
  EXPECT_EQ(drawn.At(col, row).bg, 4);
  EXPECT_NE(drawn.At(col - 1, row).bg, 4) << "only the title is on blue";
  EXPECT_TRUE(drawn.Contains("SysOp: Sysop"));

  // A new player who does not want to play leaves at once.
  s.Send("N\r");
  EXPECT_EQ(s.Wait(), 0);

  // After the terminal is handed back the goodbye stays readable.
  EXPECT_FALSE(s.Screen().AlternateActive());
  std::string plain = s.PlainOutput();
  size_t goodbye = plain.rfind("Slam! Crash! Bang!  (Click)");
  ASSERT_NE(goodbye, std::string::npos) << plain;
  EXPECT_NE(plain.find("Now Loading MossGate Test BBS, Please Wait . . .", goodbye), std::string::npos);
  EXPECT_TRUE(s.Screen().Current().Contains("Slam! Crash! Bang!"));
  ExpectCookedTerminal(s.master_fd());

  std::string dump = dir.Read("screen.txt");
  EXPECT_NE(dump.find("Closing Door . . . . Slam! Crash! Bang!  (Click)"), std::string::npos) << dump;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);

  EXPECT_EQ(dir.Read("MOSSGATE.DAT").size(), 23129u);
  EXPECT_EQ(dir.Read("MOSSGATE.CLK"), std::string(99, '\0'));
}

// Keys go through the terminal's own encodings: DEL is a backspace, and a
// function key the readers do not know types the character of its scan
// code (F1, 59, is ";").
TEST(LocalGame, KeysArriveInThePcForm) {
  TempDir dir;
  InstallGame(dir, kBareGame);
  PtySession s(Local(dir));
  ASSERT_TRUE(s.Expect("Enter your Name: "));
  s.Send("Tesx\x7f");
  ASSERT_TRUE(s.ExpectScreen("Enter your Name: Tes  ")) << s.Screen().Current().Text();
  s.Send("t\r");
  ASSERT_TRUE(s.Expect("Do you want to play MossGate? "));
  s.Send("\x1bOP");
  EXPECT_TRUE(s.ExpectScreen("Do you want to play MossGate? ;")) << s.Screen().Current().Text();
  s.Send("\x7fN\r");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_NE(dir.Read("screen.txt").find("Do you want to play MossGate? N"), std::string::npos)
      << dir.Read("screen.txt");
}

TEST(LocalGame, WithoutConfigurationEndsWithStatusOneAndALogLine) {
  TempDir dir;
  dir.Write("MOSSGATE.TRN", "200\r\n");
  PtySession s(Local(dir));
  EXPECT_EQ(s.Wait(), 1);
  EXPECT_EQ(dir.Read("MOSSGATE.ERR"), "ERROR:1   Invoving: MOSSGATE.CFG\r\n");
  ExpectCookedTerminal(s.master_fd());
}

TEST(LocalGame, ADamagedGameFileIsLeftAsItIs) {
  TempDir dir;
  InstallGame(dir, kBareGame);
  std::string damaged;
  for (int i = 0; i < 100; ++i) damaged.push_back(static_cast<char>(i * 37));
  dir.Write("MOSSGATE.DAT", damaged);
  PtySession s(Local(dir));
  int status = s.Wait();
  EXPECT_NE(status, 0);
  EXPECT_GT(status, 0) << "ended by a signal or the deadline";
  EXPECT_EQ(dir.Read("MOSSGATE.DAT"), damaged);
  EXPECT_NE(dir.Read("MOSSGATE.ERR").find("MOSSGATE.DAT"), std::string::npos) << dir.Read("MOSSGATE.ERR");
  EXPECT_NE(s.PlainOutput().find("MOSSGATE.DAT"), std::string::npos) << "the sysop is told why";
}

TEST(LocalGame, AFatalSignalGivesTheTerminalBack) {
  TempDir dir;
  InstallGame(dir, kBareGame);
  PtySession s(Local(dir));
  ASSERT_TRUE(s.Expect("Enter your Name: "));
  s.Signal(SIGQUIT);
  EXPECT_EQ(s.Wait(), 128 + SIGQUIT);
  EXPECT_FALSE(s.Screen().AlternateActive());
  ExpectCookedTerminal(s.master_fd());
}

// Started in the background with a drop file of port 0 and no L: the
// caller is on standard input and output, not a local player, so the end of
// that input is a lost carrier; the session leaves through the normal exit
// and saves the game.
TEST(DoorSession, APortZeroDropFileWithoutTheLocalParameterIsACallerOnStandardIo) {
  TempDir dir;
  InstallGame(dir, kBareGame);
  std::string drop = "COM0:\r\n0\r\n";
  for (int line = 3; line <= 9; ++line) drop += "x\r\n";
  drop += "JOHN DOE\r\n";
  for (int line = 11; line <= 18; ++line) drop += "x\r\n";
  drop += "45\r\nGR\r\n24\r\n";
  dir.Write("DOOR.SYS", drop);

  ProgramOptions o = Local(dir);
  o.args = {};
  ProgramResult r = RunWithoutTerminal(o);
  EXPECT_EQ(r.status, 0) << r.output;
  std::string dump = dir.Read("screen.txt");
  EXPECT_NE(dump.find("Now Loading MossGate Test BBS"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Enter your Name"), std::string::npos);
  EXPECT_EQ(dir.Read("MOSSGATE.DAT").size(), 23129u);
}

}  // namespace
}  // namespace mossgate::e2e
