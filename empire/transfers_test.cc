/*
 * Tests the moving of fighters and credits, first as bare rules and then through the dialogues.
 * The TransferRules tests pass loose values and check both sides of each move, including sums that
 * would pass the int32_t maximum. The Transfers tests type keys into TakeFighters and
 * DefendSector, compare the text sent, and then check the fleet and the sector it stands on.
 */
#include "empire/transfers.h"

#include <gtest/gtest.h>

#include <limits>

#include "empire/empire.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

// The limit itself is accepted and one more is refused, in both directions. In the last two cases
// the receiving side starts 1 below the maximum and is given 5: it stops at the maximum, and the
// source still loses all 5.
TEST(TransferRules, FightersMoveOnlyWithinWhatTheSourceHolds) {
  struct Case {
    bool pick_up;
    int32_t fleet, defence, n;
    bool moved;
    int32_t fleet_after, defence_after;
  } cases[] = {
      {true, 10, 30, 30, true, 40, 0},          {true, 10, 30, 31, false, 10, 30},
      {true, 10, 30, -1, false, 10, 30},        {true, 10, 30, 0, true, 10, 30},
      {false, 10, 30, 10, true, 0, 40},         {false, 10, 30, 11, false, 10, 30},
      {false, 10, 30, -2, false, 10, 30},       {true, kMost - 1, 5, 5, true, kMost, 0},
      {false, 5, kMost - 1, 5, true, 0, kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pick_up ? "pick up " : "station ") + std::to_string(c.n));
    Player p;
    p.Fighters = c.fleet;
    Sector s;
    s.SectorFighters = c.defence;
    EXPECT_EQ(c.pick_up ? PickUpFighters(p, s, c.n) : StationFighters(p, s, c.n), c.moved);
    // Both holdings are compared after refusals as well, which would reveal a move that was only
    // half undone.
    EXPECT_EQ(p.Fighters, c.fleet_after);
    EXPECT_EQ(s.SectorFighters, c.defence_after);
  }
}

// A holding of -7 may still send 0 but not 1. Sending 9 to a partner already at the maximum
// succeeds: the sender drops to 0 and the partner's figure stays where it is.
TEST(TransferRules, ThePartnerGetsFromOneUpToAllAndZeroIsAlwaysAllowed) {
  struct Case {
    int32_t mine, theirs, n;
    bool sent;
    int32_t mine_after, theirs_after;
  } cases[] = {
      {50, 5, 50, true, 0, 55},      {50, 5, 51, false, 50, 5}, {50, 5, -1, false, 50, 5},
      {50, 5, 0, true, 50, 5},       {-7, 5, 0, true, -7, 5},   {-7, 5, 1, false, -7, 5},
      {9, kMost, 9, true, 0, kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " of " + std::to_string(c.mine));
    // SendToPartner writes through its two references, so it gets copies and the const case stays
    // intact.
    int32_t mine = c.mine, theirs = c.theirs;
    EXPECT_EQ(SendToPartner(mine, theirs, c.n), c.sent);
    EXPECT_EQ(mine, c.mine_after);
    EXPECT_EQ(theirs, c.theirs_after);
  }
}

class Transfers : public testing::TwoCommanderGame {
 protected:
  // The sector the caller's fleet stands on, returned by reference so that tests can both set it
  // up and check it.
  Sector& here() { return sector(5, 12); }
};

// The second run depends on the first, which raises the fleet from 100 to 104 and empties the
// sector. Owner must stay 1 at 0 fighters, or DefendSector would refuse to put the 104 back.
TEST_P(Transfers, TakeAllLeavesTheSectorOwnedAndDefendAllEmptiesTheFleet) {
  here().SectorFighters = 4;
  EXPECT_EQ(
      Visible(Run("4\r", TakeFighters)),
      Visible("\r\n\r\nThere are 4 Fighters on this sector now.\r\nYou have 100 Fighters in your fleet.\r\n"
              "Enter number of fighters to take from sector: 4\r\n4 Fighters Pick Up!\r\n"));
  EXPECT_EQ(here().SectorFighters, 0);
  EXPECT_EQ(here().Owner, 1);
  EXPECT_EQ(me().Fighters, 104);
  EXPECT_EQ(
      Visible(Run("104\r", DefendSector)),
      Visible("\r\n\r\nThere are 0 Fighters on this sector now.\r\nYou have 104 Fighters in your Fleet.\r\n"
              "Enter number of fighters to defend sector: 104\r\n104 Fighters Transferred!\r\n\r\n"));
  EXPECT_EQ(here().SectorFighters, 104);
  EXPECT_EQ(me().Fighters, 0);
}

// "x", "no" and an empty line count as 0, which is a successful move of nothing and not a refusal.
// "$10" is read as hexadecimal 16, so the fleet goes from 100 to 84 and the sector from 4 to 20.
TEST_P(Transfers, CountsOutsideTheSourceAreRefusedAndZeroMovesNothing) {
  struct Case {
    bool take;
    const char* keys;
    bool refused;
    int32_t fleet_after, sector_after;
  } cases[] = {
      {true, "5\r", true, 100, 4},     {true, "-1\r", true, 100, 4},  {true, "0\r", false, 100, 4},
      {true, "x\r", false, 100, 4},    {true, "\r", false, 100, 4},   {true, "3\r", false, 103, 1},
      {false, "101\r", true, 100, 4},  {false, "-1\r", true, 100, 4}, {false, "no\r", false, 100, 4},
      {false, "$10\r", false, 84, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.take ? "take " : "defend ") + c.keys);
    here().SectorFighters = 4;
    me().Fighters = 100;
    std::string sent = Run(c.keys, c.take ? TakeFighters : DefendSector);
    // The last ": " in the output ends the prompt, so what follows it is the echoed answer and the
    // result.
    std::string last = sent.substr(sent.rfind(": ") + 2);
    std::string echo = std::string(c.keys).substr(0, std::string(c.keys).size() - 1) + "\r\n";
    // The count to be reported comes from the expected fleet, not from the keys: "$10" must be
    // reported as 100 - 84 = 16.
    int32_t moved = c.take ? c.fleet_after - 100 : 100 - c.fleet_after;
    std::string done = c.take ? std::to_string(moved) + " Fighters Pick Up!\r\n"
                              : std::to_string(moved) + " Fighters Transferred!\r\n\r\n";
    EXPECT_EQ(Visible(last), Visible(echo + (c.refused ? "I`m sorry, but you cannot do that!\r\n" : done)));
    EXPECT_EQ(me().Fighters, c.fleet_after);
    EXPECT_EQ(here().SectorFighters, c.sector_after);
  }
}

TEST_P(Transfers, ColoursOfTakeAndDefend) {
  rig.OpenRemote(true);
  here().SectorFighters = 4;
  EXPECT_EQ(Visible(Run("4\r", TakeFighters)),
            Visible("\r\n\r\n" + kEsc + "[1;33mThere are " + kEsc + "[32m4" + kEsc +
                    "[33m Fighters on this sector now.\r\n" + "You have " + kEsc + "[32m100" + kEsc +
                    "[33m Fighters in your fleet.\r\n" + "Enter number of fighters to take from sector: " +
                    kEsc + "[37m4\r\n4" + kEsc + "[33m Fighters Pick Up!\r\n"));
  // Starts from what the first run left: 0 fighters on the sector, 104 in the fleet, and bold
  // already switched on, so the first code here is a plain 37 without the 1.
  EXPECT_EQ(Visible(Run("10\r", DefendSector)),
            Visible("\r\n\r\n" + kEsc + "[37mThere are " + kEsc + "[35m0" + kEsc +
                    "[37m Fighters on this sector now.\r\n" + "You have " + kEsc + "[35m104" + kEsc +
                    "[37m Fighters in your Fleet.\r\n" + "Enter number of fighters to defend sector: " +
                    kEsc + "[37m10\r\n" + kEsc + "[35m10" + kEsc + "[37m Fighters Transferred!\r\n\r\n"));
}

// Covers a sector with Owner 0 and one owned by player 2, to whom the caller has only a negative
// Ally entry. No keys are supplied because the refusal comes before the prompt.
TEST_P(Transfers, OnlyOnOwnOrPartnersSector) {
  const std::string occupy = "\r\n\r\nI`m sorry, but you must first [O]ccupy the Sector first.\r\n";
  for (int owner : {0, 2}) {
    for (auto f : {TakeFighters, DefendSector}) {
      SCOPED_TRACE(owner);
      here().Owner = static_cast<int8_t>(owner);
      here().SectorFighters = 9;
      me().Ally = -2;  // a proposal is no partnership
      EXPECT_EQ(Visible(Run("", f)), Visible(occupy));
      EXPECT_EQ(here().SectorFighters, 9);
    }
  }
}

// Each player names the other as Ally here, so the caller may use a sector owned by 2. The 30
// fighters come out of the sector and not out of the partner's fleet, which stays at 100, and
// stationing 50 leaves the sector with its owner.
TEST_P(Transfers, OnThePartnersSectorAndSaturating) {
  Player& bee = rig.game().player(2);
  me().Ally = 2;
  bee.Ally = 1;
  here().Owner = 2;
  here().SectorFighters = 30;
  Run("30\r", TakeFighters);
  EXPECT_EQ(me().Fighters, 130);
  EXPECT_EQ(here().SectorFighters, 0);
  EXPECT_EQ(bee.Fighters, 100);
  Run("50\r", DefendSector);
  EXPECT_EQ(me().Fighters, 80);
  EXPECT_EQ(here().SectorFighters, 50);
  EXPECT_EQ(here().Owner, 2);

  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The sector has room for 5 more, yet the fleet gives up all 80. The pickup below stops in the
  // same way: 1 below the maximum plus 10 ends at the maximum.
  here().SectorFighters = kMax - 5;
  Run("80\r", DefendSector);
  EXPECT_EQ(here().SectorFighters, kMax);
  EXPECT_EQ(me().Fighters, 0);
  me().Fighters = kMax - 1;
  here().SectorFighters = 10;
  Run("10\r", TakeFighters);
  EXPECT_EQ(me().Fighters, kMax);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Transfers, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
