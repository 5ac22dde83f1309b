// A new commander enrols in a local game, looks around and quits; the next
// call finds the commander again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// Just the BBS name is set; the remaining settings keep the defaults of GameSetup.
const GameSetup kLoginGame = {.bbs = "Login BBS"};

// Types a command and waits until the main prompt is back at the bottom.
void Command(PtySession& s, const std::string& keys) {
  // A failed ASSERT_TRUE in this helper records the failure and leaves the helper alone; the test
  // that called it goes on with its next line.
  s.Send(keys);
  ASSERT_TRUE(s.Expect("Which: ")) << s.Screen().Current().Text();
}

TEST(Enrolment, NewCommanderPlaysQuitsAndIsFoundAgain) {
  // Both sessions below play in this one directory, so the second finds the record that the first
  // wrote.
  TempDir dir;
  InstallGame(dir, kLoginGame);
  {
    PtySession s(LocalGame(dir));
    ASSERT_TRUE(s.Expect("Enter your Name: ")) << s.Screen().Current().Text();
    s.Send("Tester\r");
    // A local game holds the intro screen until a key.
    ASSERT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains("Command a fleet.  Occupy sectors.  Build an empire."))
        << s.Screen().Current().Text();
    s.Send(" ");
    ASSERT_TRUE(s.Expect("Do you want to play MossGate? ")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains("You must be a new player.")) << s.Screen().Current().Text();
    s.Send("y\r");
    ASSERT_TRUE(s.Expect("Enter the Alias that you would like to use: ")) << s.Screen().Current().Text();
    // Typed in small letters, while the ranking, the status page and the stored alias are all
    // expected to show ACE.
    s.Send("ace\r");
    ASSERT_TRUE(s.Expect("Which: ")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains("MOSS GATE MAIN MENU"));
    EXPECT_TRUE(s.Screen().Current().Contains("[2,4,6,8] Movement"));

    s.Send("R\r");
    ASSERT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains(" 1.  ACE")) << s.Screen().Current().Text();
    // Sent at the key pause and without Enter, so this x is the key that ends the pause, unlike
    // the X command with Enter further down.
    Command(s, "x");

    s.Send("S\r");
    ASSERT_TRUE(s.Expect(" Turns Left: ")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains(" Name of Commander: ACE"));
    EXPECT_TRUE(s.Screen().Current().Contains(" Fighters in Main Fleet: 100"));
    EXPECT_TRUE(s.Screen().Current().Contains(" Credits: 1000"));
    ASSERT_TRUE(s.Expect("Which: "));

    // Expert mode: a few empty commands push the last menu off the screen
    // and no new one comes; X again brings it back.
    Command(s, "X\r");
    for (int i = 0; i < 8; ++i) Command(s, "\r");
    // Asks the screen and not the output, which still holds the menus drawn earlier however far
    // they have scrolled.
    EXPECT_TRUE(s.WaitUntil([&] { return !s.Screen().Current().Contains("MOSS GATE MAIN MENU"); }))
        << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains("Sector: "));
    Command(s, "X\r");
    // The screen alone is asked, because Expect would also take a menu found in the output after
    // its mark.
    EXPECT_TRUE(s.ExpectScreen("MOSS GATE MAIN MENU")) << s.Screen().Current().Text();

    EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }

  std::string dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  EXPECT_EQ(StoredString(dat, kUserName), "TESTER");
  EXPECT_EQ(StoredString(dat, kAlias), "ACE");
  EXPECT_EQ(StoredI32(dat, kFighters), 100);
  EXPECT_EQ(StoredI32(dat, kCredits), 1000);
  EXPECT_EQ(static_cast<uint8_t>(dat[kAlive]), 1);
  // Read as signed bytes, so a stored 0xFF becomes -1 and fails the range check below.
  int x = static_cast<int8_t>(dat[kFleetX]);
  int y = static_cast<int8_t>(dat[kFleetY]);
  // This must be an ASSERT: x and y build the offset used next, and values out of range would
  // point outside the owner table.
  ASSERT_TRUE(x >= 1 && x <= 38 && y >= 1 && y <= 16) << x << "," << y;
  // The table runs down each column of 16 before the next x: sector 2,3 is entry 1 * 16 + 2 = 18,
  // which is 72 bytes past kOwner. The last sector, 38,16, is entry 607.
  EXPECT_EQ(StoredI32(dat, kOwner + static_cast<size_t>(((x - 1) * 16 + (y - 1)) * 4)), 1);
  int owned = 0;
  // 608 is 38 * 16, the whole map; each comparison adds 1 for a sector that has an owner.
  for (size_t i = 0; i < 608; ++i) owned += StoredI32(dat, kOwner + i * 4) != 0;
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(StoredString(dat, kUserName + 36), "") << "nobody else enrolled";

  // The second call goes straight to the menu.
  PtySession again(LocalGame(dir));
  ASSERT_TRUE(again.Expect("Enter your Name: "));
  again.Send("Tester\r");
  ASSERT_TRUE(again.Expect("Press any key to continue...")) << again.Screen().Current().Text();
  again.Send(" ");
  ASSERT_TRUE(again.Expect("Which: ")) << again.Screen().Current().Text();
  // The position comes from the file as the first session left it, so this shows that the fleet
  // was stored and loaded again.
  EXPECT_TRUE(again.Screen().Current().Contains("Sector: " + std::to_string(x) + "," + std::to_string(y)))
      << again.Screen().Current().Text();
  // Searches all the output since the start, since a question that had come and scrolled away
  // would be missing from the screen.
  EXPECT_EQ(again.PlainOutput().find("Do you want to play MossGate?"), std::string::npos);
  again.Send("q\r");
  ASSERT_TRUE(again.Expect("Are you sure you want to quit? "));
  again.Send("yes\r");
  EXPECT_EQ(again.Wait(), 0);
  // Read after Wait has returned, so the program has ended and its writes are done.
  std::string after = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(after.size(), kRecordSize);
  EXPECT_EQ(StoredString(after, kUserName + 36), "");
  EXPECT_EQ(StoredI32(after, kFighters), 100);
}

}  // namespace
}  // namespace mossgate::e2e
