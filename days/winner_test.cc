/*
 * Runs WinnerCheck against the rig's files, clock, random source and caller. Conquer builds a won
 * position in the shared rig; a test may then spoil it, change the date or make a write fail, and
 * runs the check inside rig.Run, which gives nullopt for an ordinary end and the error number for
 * a failed write. The text sent and the files left behind show what the check did.
 */
#include "days/winner.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

class Winner : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.OpenRemote(/*ansi=*/false);
    rig.EmptyGame();
    // Day, month, year: the history writes this date as 07/04/96. LastDay below is set to the same
    // day, and the fresh game must keep it.
    rig.clock.today = {4, 7, 1996};
    rig.game().LastDay = 4;
  }

  // Player n takes every sector of the map; a destroyed rival keeps a slot.
  void Conquer(int n, const std::string& name, const std::string& alias) {
    rig.AddPlayer(n, name, alias, 1, 1);
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) rig.game().sector(x, y).Owner = static_cast<int8_t>(n);
    }
    Player& rival = rig.AddPlayer(3, "CY MOE", "ORBIT", 2, 2);
    rival.Alive = 0;
    rival.FleetX = static_cast<int8_t>(-n);
    // The rival was added on this sector after the loop, so it is given to n again; one sector in
    // other hands prevents a win.
    rig.game().sector(2, 2).Owner = static_cast<int8_t>(n);
  }

  Rig rig;
};

TEST_F(Winner, OwnerOfTheWholeMapWinsAndTheGameStartsAfresh) {
  Conquer(5, "ANN LEE", "NOVA");
  rig.game().player(5).CloakDays = 3;
  rig.s().Save();
  // Taken after Save, so it holds the three cloak days set above; they are still there when the
  // fresh game is loaded, though player 5's name is gone.
  std::string clk = rig.files.Get(kCloakFile);
  const std::string earlier = "01/02/95  OLD WINNER                    OLDIE\r\n";
  rig.files.files["MOSSGATE.HST"] = earlier;
  rig.files.files["MOSSGATE.MSG"] = "a message\r\n";
  // Draws made during the setup must not count towards the 1824 expected below, three for each of
  // 38 by 16 sectors.
  rig.random.asked.clear();

  EXPECT_EQ(rig.Run([&] { WinnerCheck(rig.s().game_files, rig.game(), rig.door()); }), std::nullopt);
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("We have a Winner!\r\n\r\n\r\n"
                                             "That Players Name is: NOVA\r\n\r\n\r\n"
                                             "The Game will now be Reset.\r\n"));
  // ANN LEE has 7 characters, so 23 blanks fill the name to 30; the earlier win stays in front.
  EXPECT_EQ(rig.files.Get("MOSSGATE.HST"), earlier + "07/04/96  ANN LEE" + std::string(23, ' ') + "NOVA\r\n");
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.MSG"));
  // A fresh map from the running generator; the cloak file is left alone.
  EXPECT_EQ(rig.random.asked.size(), 608u * 3);
  EXPECT_EQ(rig.files.Get(kCloakFile), clk);
  GameState fresh;
  LoadGame(rig.s().game_files, fresh);
  EXPECT_EQ(fresh.LastDay, 4);
  for (int p = 1; p <= MaxPlayers; ++p) EXPECT_TRUE(fresh.player(p).UserName.empty()) << p;
  EXPECT_EQ(fresh.sector(1, 1).Owner, 0);
  EXPECT_EQ(fresh.player(5).CloakDays, 3);
}

TEST_F(Winner, AnnouncementColoursInAnsi) {
  rig.OpenRemote(/*ansi=*/true);
  Conquer(5, "ANN LEE", "NOVA");
  rig.Run([&] { WinnerCheck(rig.s().game_files, rig.game(), rig.door()); });
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("\x1b[34mWe have a Winner!\r\n\r\n\r\n"
                                             "That Players Name is: \x1b[1;37mNOVA\r\n\r\n\r\n"
                                             "The Game will now be Reset.\r\n"));
}

// Each variant spoils a won position in one way, so a check that lost one of its conditions fails
// on that pass. Sector 38, 16 is the far corner, which a scan that stops short would miss.
TEST_F(Winner, NoWinnerWhileAnyRivalLivesOrAnySectorIsMissing) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    rig.EmptyGame();
    Conquer(5, "ANN LEE", "NOVA");
    if (variant == 0) rig.AddPlayer(9, "BO DIX", "DRIFT", 3, 3);  // a living fleet...
    if (variant == 0) rig.game().sector(3, 3).Owner = 5;          // ...without sectors
    if (variant == 1) rig.game().sector(38, 16).Owner = 0;
    if (variant == 2) rig.game().sector(38, 16).Owner = 3;  // a destroyed player's last sector
    rig.s().Save();
    rig.files.files["MOSSGATE.MSG"] = "a message\r\n";
    auto before = rig.files.files;
    rig.random.asked.clear();
    rig.TakeSent();
    EXPECT_EQ(rig.Run([&] { WinnerCheck(rig.s().game_files, rig.game(), rig.door()); }), std::nullopt);
    EXPECT_EQ(rig.TakeSent(), "");
    EXPECT_EQ(rig.files.files, before);
    EXPECT_TRUE(rig.random.asked.empty());
  }
}

TEST_F(Winner, HistoryLineHasTheDateTheNamePaddedToThirtyAndTheAlias) {
  struct Case {
    Date date;
    std::string name, alias, line;
  } cases[] = {
      {{4, 7, 1996}, "ABCDEFGHIJ", "ZAP", "07/04/96  ABCDEFGHIJ" + std::string(20, ' ') + "ZAP\r\n"},
      {{25, 12, 2005}, std::string(29, 'N'), "X", "12/25/05  " + std::string(29, 'N') + " X\r\n"},
      {{1, 1, 2000},
       std::string(35, 'M'),
       std::string(35, 'A'),
       "01/01/00  " + std::string(35, 'M') + std::string(35, 'A') + "\r\n"},
  };
  // Names of 10 and 29 characters get 20 blanks and 1 to reach 30; one of 35 is not cut, and the
  // alias follows it without a blank.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rig.EmptyGame();
    rig.files.files.clear();
    Conquer(5, c.name, c.alias);
    rig.clock.today = c.date;
    // The first win creates the history; no message file is no matter.
    EXPECT_EQ(rig.Run([&] { WinnerCheck(rig.s().game_files, rig.game(), rig.door()); }), std::nullopt);
    EXPECT_EQ(Visible(rig.files.Get("MOSSGATE.HST")), Visible(c.line));
    EXPECT_EQ(rig.files.Get(kGameFile).size(), 23129u);
  }
}

// The history, the fresh game and the end of the mail go together: a
// crash between them once recorded the win again the next day.
TEST_F(Winner, AFailedWriteLeavesTheWinAllUndoneOrAllDoneAtTheNextStart) {
  // With the journal refused, nothing has changed on disk; with the history refused, the journal
  // is already there and the next LoadGame completes the win from it.
  for (const char* failing : {"MOSSGATE.JNL", "MOSSGATE.HST"}) {
    SCOPED_TRACE(failing);
    rig.files.files.clear();
    rig.files.files[kMessageFile] = "5\r\n1\r\nold mail\r\n";
    Conquer(5, "ANN LEE", "NOVA");
    rig.files.fault = [failing](const std::string& op, const std::string& name) {
      return op == "replace" && name == failing ? ENOSPC : 0;
    };
    EXPECT_EQ(rig.Run([&] { WinnerCheck(rig.s().game_files, rig.game(), rig.door()); }), ENOSPC);
    // Cleared before LoadGame, which must be able to replace the file that was refused.
    rig.files.fault = nullptr;
    bool journal_written = std::string(failing) != "MOSSGATE.JNL";
    EXPECT_EQ(rig.files.Exists("MOSSGATE.JNL"), journal_written);
    EXPECT_TRUE(rig.files.Exists(kMessageFile));
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.HST"));
    GameState g;
    LoadGame(rig.s().game_files, g);
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.JNL"));
    EXPECT_EQ(rig.files.Exists("MOSSGATE.HST"), journal_written);
    EXPECT_EQ(rig.files.Exists(kMessageFile), !journal_written);
  }
}

}  // namespace
}  // namespace mossgate
