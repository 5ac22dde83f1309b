// Two commanders in one local game: one writes to the other and proposes
// an alliance; the other reads the message at the next login, is told of
// the proposal and accepts it in the ally menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

const GameSetup kEmpireGame = {.bbs = "Empire BBS"};

// Aliases sit in slots of 36 bytes, a length byte followed by the text, and players count from 1:
// player 2's length is at kAlias + 36 and the text starts one byte later. The cast keeps a length
// above 127 from turning negative. The caller must have checked the record's size first.
std::string Alias(const std::string& dat, int player) {
  size_t off = kAlias + static_cast<size_t>(player - 1) * 36;
  return dat.substr(off + 1, static_cast<uint8_t>(dat[off]));
}

// One signed byte per player; the cast makes a stored 0xFF read as -1 whether or not plain char is
// signed.
int Ally(const std::string& dat, int player) {
  return static_cast<int8_t>(dat[kAlly + static_cast<size_t>(player - 1)]);
}

// Waits until the line under the cursor ends with the prompt (blanks at its
// end are not drawn by the terminal library): the program waits there.
bool AtPrompt(PtySession& s, std::string prompt, const std::string& line_start = "") {
  while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
  return s.WaitUntil([&] {
    // Screen and cursor are read afresh on each try, as both move while output arrives.
    std::string row = s.Screen().Current().RowText(s.Screen().CursorRow());
    // The size check comes first because the subtraction after it would wrap on a row shorter than
    // the prompt. An empty line_start matches every row.
    return row.size() >= prompt.size() &&
           row.compare(row.size() - prompt.size(), prompt.size(), prompt) == 0 &&
           row.rfind(line_start, 0) == 0;
  });
}

// A macro, so that a failed wait returns from the function that uses it and reports that line; it
// therefore fits only functions returning void. The variable arguments let line_start be left out.
#define EXPECT_PROMPT(s, ...) ASSERT_TRUE(AtPrompt((s), __VA_ARGS__)) << (s).Screen().Current().Text()
// Waits for text that shows up once in the session.
#define EXPECT_SHOWN(s, text) ASSERT_TRUE((s).ExpectScreen(text)) << (s).Screen().Current().Text()
// Both menus end in "Which: ", so only the start of the row tells them apart.
#define EXPECT_MAIN_MENU(s) EXPECT_PROMPT(s, "Which: ", "Sector: ")
#define EXPECT_ALLY_MENU(s) EXPECT_PROMPT(s, "Which: ", "Ally Menu:")

void EnrolLocally(PtySession& s, const std::string& name, const std::string& alias) {
  std::string why;
  ASSERT_TRUE(Enrol(s, name, alias, why)) << why;
  EXPECT_MAIN_MENU(s);
}

TEST(Empire, MessageAndProposalReachTheOtherCommanderWhoAccepts) {
  TempDir dir;
  InstallGame(dir, kEmpireGame);
  {
    // BEE enrols first and so becomes player 1, ACE player 2; the numbers checked in the files
    // below rest on this order.
    PtySession s(LocalGame(dir));
    EnrolLocally(s, "Bob Ray", "bee");
    EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }

  {
    SCOPED_TRACE("ACE writes and proposes");
    PtySession s(LocalGame(dir));
    EnrolLocally(s, "Ann Lee", "ace");
    s.Send("E\r");
    EXPECT_PROMPT(s, "Enter # of player to send message to: ");
    EXPECT_TRUE(s.Screen().Current().Contains("1.  BEE"));
    s.Send("1\r");
    EXPECT_PROMPT(s, " 1: ");
    s.Send("Shall we join forces?\r");
    EXPECT_PROMPT(s, " 2: ");
    s.Send("Signed, Ace\r");
    EXPECT_PROMPT(s, " 3: ");
    // An empty third line ends the text and brings up the save prompt.
    s.Send("\r");
    EXPECT_PROMPT(s, "[A]bort, [S]ave: ");
    s.Send("S\r");
    EXPECT_SHOWN(s, "Message Saved...");
    EXPECT_MAIN_MENU(s);

    s.Send("A\r");
    EXPECT_ALLY_MENU(s);
    EXPECT_TRUE(s.Screen().Current().Contains("[A]sk Person to Join you"));
    s.Send("A\r");
    EXPECT_PROMPT(s, " Which do you want to be your Ally? <Number>: ");
    EXPECT_TRUE(s.Screen().Current().Contains("These Players don`t have Allys"));
    EXPECT_TRUE(s.Screen().Current().Contains("1.  BEE"));
    s.Send("1\r");
    EXPECT_SHOWN(s, "You have just proposed an Alliance with BEE");
    EXPECT_ALLY_MENU(s);
    s.Send("Q\r");
    EXPECT_MAIN_MENU(s);
    EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }
  // The record names the addressee (1, BEE), then the sender (2, ACE), then ten text lines: the
  // two typed and eight holding only \xFE.
  std::string record = "1\r\n2\r\nShall we join forces?\r\nSigned, Ace\r\n";
  for (int i = 0; i < 8; ++i) record += "\xFE\r\n";
  EXPECT_EQ(dir.Read("MOSSGATE.MSG"), record);
  std::string dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  EXPECT_EQ(Alias(dat, 1), "BEE");
  EXPECT_EQ(Alias(dat, 2), "ACE");
  // While the proposal is open, the proposer holds -1 and the one asked holds 100; neither is a
  // player's number yet.
  EXPECT_EQ(Ally(dat, 2), -1);
  EXPECT_EQ(Ally(dat, 1), 100);

  {
    SCOPED_TRACE("BEE reads and accepts");
    PtySession s(LocalGame(dir));
    EXPECT_PROMPT(s, "Enter your Name: ");
    s.Send("Bob Ray\r");
    EXPECT_PROMPT(s, "Press any key to continue...");
    s.Send(" ");
    // The login screen showed the same key prompt, so waiting for the new text first keeps the
    // next check from matching the old one.
    EXPECT_SHOWN(s, "Message From ACE");
    EXPECT_PROMPT(s, "Press any key to continue...");
    const VtGrid& shown = s.Screen().Current();
    EXPECT_TRUE(shown.Contains("Scanning Messages")) << shown.Text();
    EXPECT_TRUE(shown.Contains("Message From ACE")) << shown.Text();
    EXPECT_TRUE(shown.Contains(std::string(73, '-'))) << shown.Text();
    auto [row, col] = shown.Find("Shall we join forces?");
    EXPECT_EQ(col, 1);
    EXPECT_EQ(shown.RowText(row + 1), "Signed, Ace");
    s.Send(" ");
    EXPECT_SHOWN(s, "ACE has Proposed an Aliance with you.");
    EXPECT_PROMPT(s, "Press any key to continue...");
    EXPECT_TRUE(s.Screen().Current().Contains("Deleting Message"));
    EXPECT_TRUE(
        s.Screen().Current().Contains("You may accept any one of these by entering the [A]lly menu."));
    // Shown once, then gone from the file.
    EXPECT_EQ(dir.Read("MOSSGATE.MSG"), "");
    EXPECT_FALSE(dir.Exists("TEMP.$$$"));
    s.Send(" ");
    EXPECT_MAIN_MENU(s);

    s.Send("A\r");
    // With a proposal pending, A asks this question before the ally menu; ACE, who had none, went
    // straight to the menu.
    EXPECT_PROMPT(s, "ACE has Proposed an Aliance with you, do you accept? ");
    s.Send("y\r");
    EXPECT_ALLY_MENU(s);
    s.Send("L\r");
    EXPECT_SHOWN(s, " You Ally is at: ");
    EXPECT_ALLY_MENU(s);
    s.Send("Q\r");
    EXPECT_MAIN_MENU(s);
    EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }
  // The string still holds the file as it was before the acceptance, so it is read again.
  dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  // Accepting replaces both markers with the partner's number: 100 becomes 2 for BEE, and -1
  // becomes 1 for ACE.
  EXPECT_EQ(Ally(dat, 1), 2);
  EXPECT_EQ(Ally(dat, 2), 1);
}

}  // namespace
}  // namespace mossgate::e2e
