// What one caller leaves for the next: messages, a player slot, an alias.
// Several callers in turn, each on the door's standard input and output as
// a host runs it, with the real program; what reaches each caller's
// terminal and the disk is looked at byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using testing::Visible;

const char kAliasPrompt[] = "Enter the Alias that you would like to use: ";
const char kTaken[] = "Sorry, that Alias is already in usage.  Please use another one.";

const GameSetup kCallersGame = {.bbs = "Callers BBS", .bulletins = "HS", .intro = Intro::kWelcome};

// A call by name; on a given date when `when` is set.
ProgramOptions CallOf(const TempDir& dir, const std::string& name, const std::string& when = "") {
  WriteStdioDoorSys(dir, name);
  ProgramOptions o;
  if (when.empty()) {
    o.binary = MOSSGATE_BINARY;
    o.working_dir = dir.path();
  } else {
    o = UnderFaketime(when, MOSSGATE_BINARY, {}, dir.path());
  }
  o.env.push_back({"MOSSGATE_COM1", ""});
  return o;
}

// From the sysop question to the alias prompt of a new commander.
void ToAliasPrompt(PtySession& s) {
  ASSERT_TRUE(s.ExpectOutput(kViewQuestion)) << Visible(s.Output());
  s.Send("y\r");
  ASSERT_TRUE(s.ExpectOutput("Do you want to play MossGate? ")) << Visible(s.Output());
  s.Send("y\r");
  ASSERT_TRUE(s.ExpectOutput(kAliasPrompt)) << Visible(s.Output());
}

void NewCommander(PtySession& s, const std::string& alias) {
  std::string why;
  ASSERT_TRUE(Enrol(s, "", alias, why)) << why << "\n" << Visible(s.Output());
}

// A returning commander: past the sysop question and any message to read.
void Return(PtySession& s) {
  ASSERT_TRUE(s.ExpectOutput(kViewQuestion)) << Visible(s.Output());
  s.Send("y\r");
  for (;;) {
    ASSERT_TRUE(s.ExpectOutput("Scanning Messages")) << Visible(s.Output());
    // A message stops at its pause; with none left the main menu comes.
    int next = s.ExpectAnyOutput({"Press any key to continue...", "Which: "});
    ASSERT_NE(next, -1) << Visible(s.Output());
    if (next == 1) return;
    s.Send(" ");
  }
}

void Write(PtySession& s, int to, const std::string& line) {
  s.Send("E\r");
  ASSERT_TRUE(s.ExpectOutput("Enter # of player to send message to: ")) << Visible(s.Output());
  s.Send(std::to_string(to) + "\r");
  ASSERT_TRUE(s.ExpectOutput(" 1: ")) << Visible(s.Output());
  s.Send(line + "\r");
  ASSERT_TRUE(s.ExpectOutput(" 2: ")) << Visible(s.Output());
  s.Send("\r");
  ASSERT_TRUE(s.ExpectOutput("[A]bort, [S]ave: ")) << Visible(s.Output());
  s.Send("S\r");
  ASSERT_TRUE(s.ExpectOutput("Message Saved...")) << Visible(s.Output());
  ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
}

std::string AliasOf(const std::string& dat, int player) {
  return StoredString(dat, kAlias + static_cast<size_t>(player - 1) * 36);
}

TEST(Callers, AMessageReachesItsReaderWithoutAControlByte) {
  TempDir dir;
  InstallGame(dir, kCallersGame);
  {
    PtySession ann(CallOf(dir, "Ann Lee"));
    NewCommander(ann, "Ann");
    EXPECT_EQ(QuitFromMainMenu(ann), 0);
  }
  // Every C0 byte but the line's editing keys, DEL taking back a typing
  // slip, and a whole escape sequence.
  std::string controls;
  for (int c = 0; c < 32; ++c) {
    if (c != 8 && c != 10 && c != 13) controls.push_back(static_cast<char>(c));
  }
  {
    PtySession bob(CallOf(dir, "Bob Ray"));
    NewCommander(bob, "Bob");
    Write(bob, 1, "hi" + controls + "x\x7f\x1b[2Jthere\x82");
    EXPECT_EQ(QuitFromMainMenu(bob), 0);
  }
  std::string stored = dir.Read("MOSSGATE.MSG");
  const std::string record_start = "1\r\n2\r\nhithere\x82\r\n";
  EXPECT_EQ(Visible(stored.substr(0, record_start.size())), Visible(record_start)) << Visible(stored);

  PtySession ann(CallOf(dir, "Ann Lee"));
  ASSERT_TRUE(ann.ExpectOutput(kViewQuestion));
  ann.Send("y\r");
  ASSERT_TRUE(ann.ExpectOutput("Press any key to continue...")) << Visible(ann.Output());
  const std::string& out = ann.Output();
  size_t from = out.find("Message From ");
  ASSERT_NE(from, std::string::npos) << Visible(out);
  size_t text = out.find("\x1b[33mhithere\x82\r\n\r\n", from);
  EXPECT_NE(text, std::string::npos) << Visible(out.substr(from));
  // Between the header and the pause the door sends only its own colours
  // and line ends.
  std::string shown = out.substr(from, out.find("Press any key", from) - from);
  for (char c : controls + "\x7f") {
    if (c == '\x1b') continue;
    EXPECT_EQ(shown.find(c), std::string::npos) << Visible(std::string(1, c)) << " in " << Visible(shown);
  }
  EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos) << Visible(shown);
  ann.Send(" ");
  ASSERT_TRUE(ann.ExpectOutput("Which: "));
  EXPECT_EQ(QuitFromMainMenu(ann), 0);
}

TEST(Callers, MailToADeletedCommanderNeverReachesTheNextOneInTheSlot) {
  TempDir dir;
  InstallGame(dir, kCallersGame);
  {
    PtySession ann(CallOf(dir, "Ann Lee", "2026-03-14 10:00:00"));
    NewCommander(ann, "Ann");
    EXPECT_EQ(QuitFromMainMenu(ann), 0);
  }
  {
    PtySession bob(CallOf(dir, "Bob Ray", "2026-03-14 11:00:00"));
    NewCommander(bob, "Bob");
    Write(bob, 2, "a note bob keeps for himself");
    Write(bob, 1, "a word from bob");
    EXPECT_EQ(QuitFromMainMenu(bob), 0);
  }
  // Bob's empire falls on the 15th, as a fight would leave it; the first
  // call of that day deletes him.
  std::string dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  dat[kAlive + 1] = 0;
  dat[kFleetX + 1] = static_cast<char>(-1);
  dat[kFleetY + 1] = 15;
  dir.Write("MOSSGATE.DAT", dat);

  {
    PtySession cy(CallOf(dir, "Cy Young", "2026-03-15 09:00:00"));
    ToAliasPrompt(cy);
    EXPECT_NE(cy.PlainOutput().find("Deleting Player BOB RAY"), std::string::npos) << cy.PlainOutput();
    cy.Send("Cy\r");
    ASSERT_TRUE(cy.ExpectOutput("Which: ")) << Visible(cy.Output());
    EXPECT_EQ(cy.PlainOutput().find("Message From"), std::string::npos) << cy.PlainOutput();
    EXPECT_EQ(cy.PlainOutput().find("bob keeps"), std::string::npos);
    EXPECT_EQ(QuitFromMainMenu(cy), 0);
  }
  EXPECT_EQ(AliasOf(dir.Read("MOSSGATE.DAT"), 2), "CY") << "the newcomer has Bob's slot";
  {
    PtySession ann(CallOf(dir, "Ann Lee", "2026-03-15 10:00:00"));
    Return(ann);
    EXPECT_EQ(ann.PlainOutput().find("Message From"), std::string::npos)
        << "Bob's word would show as the newcomer's: " << ann.PlainOutput();
    EXPECT_EQ(QuitFromMainMenu(ann), 0);
  }
  EXPECT_EQ(dir.Read("MOSSGATE.MSG").find("bob"), std::string::npos) << Visible(dir.Read("MOSSGATE.MSG"));
}

TEST(Callers, NoCommanderTakesACopyOfAnothersAlias) {
  TempDir dir;
  InstallGame(dir, kCallersGame);
  const std::string a35(35, 'A');
  {
    PtySession ann(CallOf(dir, "Ann Lee"));
    NewCommander(ann, a35);
    EXPECT_EQ(QuitFromMainMenu(ann), 0);
  }
  PtySession bob(CallOf(dir, "Bob Ray"));
  ToAliasPrompt(bob);
  // 36 A's would be stored as 35; blanks round it and another case do not
  // make it another alias.
  for (const std::string& copy : {a35 + "A", "  " + std::string(35, 'a') + " "}) {
    SCOPED_TRACE(copy);
    bob.Send(copy + "\r");
    ASSERT_TRUE(bob.ExpectOutput(kTaken)) << Visible(bob.Output());
    ASSERT_TRUE(bob.ExpectOutput(kAliasPrompt)) << Visible(bob.Output());
  }
  bob.Send("Bob\r");
  ASSERT_TRUE(bob.ExpectOutput("Which: ")) << Visible(bob.Output());
  EXPECT_EQ(QuitFromMainMenu(bob), 0);
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(AliasOf(dat, 1), a35);
  EXPECT_EQ(AliasOf(dat, 2), "BOB");
}

}  // namespace
}  // namespace mossgate::e2e
