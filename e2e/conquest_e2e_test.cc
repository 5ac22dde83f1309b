// A player's day on the real program: a stored game with one enrolled
// player, who moves with the keypad digit and with M, looks at the map,
// takes a neutral sector in a fight, and quits. The game file left behind
// holds the new owner and the spent turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// TESTER, alias ACE, player 1, with the fleet on the own home sector
// (10, 8); north of it (10, 9) is bare and (10, 10) has one neutral
// defender. The last maintenance ran on the 14th, the day the test plays.
std::string StoredGame() {
  std::string dat(kRecordSize, '\0');
  PutName(dat, kUserName, "TESTER");
  PutName(dat, kAlias, "ACE");
  for (size_t p = 0; p < 99; ++p) dat[kAlly + p] = 100;
  PutI32(dat, kFighters, 100);
  PutI32(dat, kCredits, 1000);
  dat[kFleetX] = 10;
  dat[kFleetY] = 8;
  for (size_t p = 0; p < 99; ++p) PutI16(dat, kTurnsLeft + 2 * p, 100);
  dat[kAlive] = 1;
  PutI32(dat, SectorAt(kOwner, 10, 8), 1);
  PutI32(dat, SectorAt(kSectorFighters, 10, 10), 1);
  PutI16(dat, kLastDay, 14);
  return dat;
}

TEST(Conquest, MoveViewTheMapOccupyAndQuit) {
  TempDir dir;
  InstallGame(dir, {.bbs = "Conquest BBS", .intro = Intro::kWelcome});
  dir.Write("MOSSGATE.DAT", StoredGame());
  dir.Write("MOSSGATE.CLK", std::string(99, '\0'));

  PtySession s(UnderFaketime("2026-03-14 10:00:00", MOSSGATE_BINARY, {"L"}, dir.path()));
  auto screen = [&] { return s.Screen().Current().Text(); };
  ASSERT_TRUE(s.Expect("Enter your Name: ")) << screen();
  s.Send("Tester\r");
  ASSERT_TRUE(s.Expect("Press any key to continue...")) << screen();
  s.Send(" ");
  ASSERT_TRUE(s.Expect("Sector: 10,8  Time: ")) << screen();
  EXPECT_TRUE(s.Screen().Current().Contains("Sector Occupied by ACE   There are 0 Fighters in this Sector"))
      << screen();

  // The digit moves at once, without Enter.
  s.Send("8");
  ASSERT_TRUE(s.Expect("Sector: 10,9  Time: ")) << screen();
  EXPECT_TRUE(s.Screen().Current().Contains("Sector not Occupied    There are 0 Fighters in this Sector"))
      << screen();
  s.Send("m\r");
  ASSERT_TRUE(s.Expect("Move: ([N]orth, [E]ast, [S]outh, [W]est):  ")) << screen();
  s.Send("n\r");
  ASSERT_TRUE(s.Expect("Sector: 10,10  Time: ")) << screen();

  // The whole map: the fleet's square on grey in row 10, column 10.
  s.Send("v\r");
  ASSERT_TRUE(s.Expect("Press any key to continue...")) << screen();
  const VtGrid& map = s.Screen().Current();
  EXPECT_TRUE(map.Contains("\u2588 - Where your Main Fleet is Located")) << screen();
  auto [row, col] = map.Find("10 \u25A0 \u25A0");
  ASSERT_NE(row, 0) << screen();
  EXPECT_EQ(map.At(col + 21, row).ch, U'\u25A0');
  EXPECT_EQ(map.At(col + 21, row).bg, 7);
  EXPECT_NE(map.At(col + 19, row).bg, 7);
  EXPECT_NE(map.At(col + 21, row - 1).bg, 7);
  s.Send(" ");

  // One neutral defender against the whole fleet.
  s.Send("o\r");
  ASSERT_TRUE(s.Expect("Do you want to Occupy this sector? ")) << screen();
  EXPECT_TRUE(s.Screen().Current().Contains("This is a Neutral Sector with 1 Fighters")) << screen();
  s.Send("y\r");
  ASSERT_TRUE(s.Expect(" A]ttack,  R]etreat :")) << screen();
  s.Send("a\r");
  ASSERT_TRUE(s.Expect("How many Fighters do you want to attack with: [CR = ALL] ")) << screen();
  s.Send("\r");
  ASSERT_TRUE(s.Expect("Congratuations, you just got controll of the sector!")) << screen();
  ASSERT_TRUE(s.Expect("Sector Occupied by ACE")) << screen();

  EXPECT_EQ(QuitFromMainMenu(s), 0) << screen();

  std::string dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  EXPECT_EQ(StoredI32(dat, SectorAt(kOwner, 10, 10)), 1);
  EXPECT_EQ(StoredI32(dat, SectorAt(kSectorFighters, 10, 10)), 0);
  EXPECT_EQ(StoredI32(dat, SectorAt(kOwner, 10, 9)), 0) << "passing through takes nothing";
  EXPECT_EQ(StoredI16(dat, kTurnsLeft), 98);
  EXPECT_EQ(dat[kFleetX], 10);
  EXPECT_EQ(dat[kFleetY], 10);
  int32_t fighters = StoredI32(dat, kFighters);
  EXPECT_GE(fighters, 1);
  EXPECT_LE(fighters, 100);
}

}  // namespace
}  // namespace mossgate::e2e
