/*
 * Checks the free report on the fleet's own sector and the paid report on a chosen one. Four
 * players are set up, two of them far away until Join brings them beside the viewer, so each test
 * decides which ships could be seen. The free report is tested for owners, cloaks and hidden
 * fleets, the paid one for its price, its coordinate limits and the ways to leave it.
 */
#include <gtest/gtest.h>

#include "conquest/conquest.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

class ScansTest : public testing::TwoCommanderGame {
 protected:
  // Both extra fleets start away from 5,12, where the viewer stands, and so stay out of the report
  // until a test moves them.
  ScansTest() {
    rig.AddPlayer(3, "CAL DEE", "CEE", 21, 3);
    rig.AddPlayer(4, "DAN EGG", "DEE", 22, 3);
  }
  void Join(int n) {
    player(n).FleetX = 5;
    player(n).FleetY = 12;
  }
};

// A stored owner outside the player numbers names nobody.
TEST_P(ScansTest, ReportOnAnUnownedSectorWithNoOtherShip) {
  // -3 and 120 fit the stored int8_t but are no player numbers, so the report must treat them like
  // 0 and must not look up an alias.
  for (int owner : {0, -3, 120}) {
    SCOPED_TRACE(owner);
    rig.game().sector(5, 12).Owner = static_cast<int8_t>(owner);
    rig.game().sector(5, 12).SectorFighters = 5;
    EXPECT_EQ(Visible(Run("", SectorReport)),
              Visible("\r\nSector not Occupied    There are 5 Fighters in this Sector\r\n"));
  }
}

TEST_P(ScansTest, ReportColoursAndEveryVisibleShipOnALineOfItsOwn) {
  rig.door().AnsiGraphics = 1;
  rig.game().sector(5, 12).Owner = 2;
  rig.game().sector(5, 12).SectorFighters = 7;
  Join(3);
  Join(4);
  player(3).Fighters = 40;
  // A fleet with no fighters is still listed, with a figure of 0.
  player(4).Fighters = 0;
  const std::string ship3 = "Other Ships in this Sector: " + kEsc + "[35mCEE " + kEsc + "[37mWith " + kEsc +
                            "[36m40" + kEsc + "[37m Fighters\r\n";
  const std::string ship4 = "Other Ships in this Sector: " + kEsc + "[35mDEE " + kEsc + "[37mWith " + kEsc +
                            "[36m0" + kEsc + "[37m Fighters\r\n";
  EXPECT_EQ(
      Visible(Run("", SectorReport)),
      Visible("\r\n" + kEsc + "[1;37mSector Occupied by " + kEsc + "[35mBEE   " + kEsc + "[37mThere are " +
              kEsc + "[35m7" + kEsc + "[37m Fighters in this Sector\r\n" + ship3 + ship4));
}

// A cloak hides a fleet from the report, not from an attack.
TEST_P(ScansTest, ACloakedFleetIsHiddenButStillATarget) {
  Join(3);
  Join(4);
  player(3).CloakDays = 5;
  std::string report = Run("", SectorReport);
  EXPECT_EQ(report.find("CEE"), std::string::npos) << Visible(report);
  EXPECT_NE(report.find("Other Ships in this Sector: DEE With 100 Fighters"), std::string::npos)
      << Visible(report);
  // The report clears cloaks only when the whole map is controlled, so here the count must be
  // unchanged.
  EXPECT_EQ(player(3).CloakDays, 5);

  std::string fight = Run("n\rn\r", FightOtherShip);
  // Position 4 is right after the two opening line ends, so the question about the cloaked CEE
  // comes first, directly followed by DEE.
  EXPECT_EQ(fight.find("Do you want to Attack CEE ? n\r\nDo you want to Attack DEE ? n"), 4u)
      << Visible(fight);
}

TEST_P(ScansTest, AControlledMapSwitchesEveryCloakOff) {
  Join(3);
  // Cloaks all four players, the viewer included, since the clearing covers every slot and not
  // just the ships in view.
  for (int n = 1; n <= 4; ++n) player(n).CloakDays = 6;
  rig.s().MapAllControlled = true;
  std::string report = Run("", SectorReport);
  EXPECT_NE(report.find("Other Ships in this Sector: CEE"), std::string::npos) << Visible(report);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(player(n).CloakDays, 0) << n;
}

TEST_P(ScansTest, NamelessAndDestroyedFleetsAreNeverListed) {
  Join(3);
  player(3).Alias.clear();
  // The row matches the viewer's, so the column of -5 alone keeps this fleet off the list.
  player(4).FleetX = -5;
  player(4).FleetY = 12;
  EXPECT_EQ(Run("", SectorReport).find("Other Ships"), std::string::npos);
}

TEST_P(ScansTest, InfoWithExactlyTenCredits) {
  rig.door().AnsiGraphics = 1;
  // Exactly the price: the check refuses only less than 10, so the report is sold and the balance
  // ends at 0.
  me().Credits = 10;
  Sector& s = rig.game().sector(38, 1);
  // The figures all differ, so a mixed-up field would show. The two stocks must not appear, as the
  // report gives only rates and the fighters in the sector.
  s = Sector{
      .SectorFighters = 9, .StockCredits = 50, .StockFighters = 60, .CreditRate = 12, .FighterRate = 3};
  EXPECT_EQ(
      Visible(Run("38\r1\rY\r", InfoOnSectors)),
      Visible("\r\n\r\n" + kEsc + "[1;33mEnter the X Coordinate: " + kEsc + "[37m38\r\n\r\n" + kEsc +
              "[33mEnter the Y Coordinate: " + kEsc + "[37m1\r\n\r\n" + kEsc +
              "[33mThis will cost you 10 Credits, are you sure that you still want to do it?Y\r\n" +
              "\r\n\r\n" + kEsc + "[37mInfo on Sector 38,1\r\n" + kEsc + "[33mProducing " + kEsc + "[32m12" +
              kEsc + "[33m Credits a Day\r\nProducing " + kEsc + "[32m3" + kEsc + "[33m Fighters a Day\r\n" +
              "Sector is not Occupied\r\n" + kEsc + "[33mFighters in sector: " + kEsc + "[32m9\r\n\r\n\r\n"));
  EXPECT_EQ(me().Credits, 0);
  ExpectSavedOnlyAtTheEnd();

  // With 0 credits left the refusal comes before the first question, which is why no keys are
  // typed.
  EXPECT_EQ(Visible(Run("", InfoOnSectors)),
            Visible("\r\n\r\n" + kEsc +
                    "[33mSorry, you dont have enough Credits to Get Info on Sectors.\r\n\r\n\r\n\r\n"));
}

TEST_P(ScansTest, CoordinatesOutsideTheMapAreAskedAgain) {
  rig.game().sector(38, 16).Owner = 2;
  rig.game().sector(38, 16).SectorFighters = 4;
  // 39 and 17 lie one past the limits and are asked again, as is -1; 38 and 16 are the last valid
  // column and row. Only the question that got the bad answer is repeated.
  std::string sent = Run("39\r-1\r38\r17\r16\ry\r", InfoOnSectors);
  EXPECT_EQ(
      Visible(sent),
      Visible("\r\n\r\nEnter the X Coordinate: 39\r\n\r\nEnter the X Coordinate: -1\r\n\r\n"
              "Enter the X Coordinate: 38\r\n\r\nEnter the Y Coordinate: 17\r\n\r\n"
              "Enter the Y Coordinate: 16\r\n\r\n"
              "This will cost you 10 Credits, are you sure that you still want to do it?y\r\n"
              "\r\n\r\nInfo on Sector 38,16\r\nProducing 0 Credits a Day\r\nProducing 0 Fighters a Day\r\n"
              "Sector is Occupied by: BEE\r\nFighters in sector: 4\r\n\r\n\r\n"));
  // One report was bought from 1000 credits; the rejected coordinates cost nothing.
  EXPECT_EQ(me().Credits, 990);
}

TEST_P(ScansTest, GivingUpOrSayingNoCostsNothing) {
  // An empty line and "abc" both parse as 0 and so give up like a typed 0. Giving up at a
  // coordinate ends at once, while declining the price still gets the two closing line ends.
  struct Case {
    const char* keys;
    std::string expected;
  } cases[] = {
      {"0\r", "\r\n\r\nEnter the X Coordinate: 0\r\n\r\n"},
      {"\r", "\r\n\r\nEnter the X Coordinate: \r\n\r\n"},
      {"abc\r", "\r\n\r\nEnter the X Coordinate: abc\r\n\r\n"},
      {"3\r0\r", "\r\n\r\nEnter the X Coordinate: 3\r\n\r\nEnter the Y Coordinate: 0\r\n\r\n"},
      {"3\r4\rn\r",
       "\r\n\r\nEnter the X Coordinate: 3\r\n\r\nEnter the Y Coordinate: 4\r\n\r\n"
       "This will cost you 10 Credits, are you sure that you still want to do it?n\r\n\r\n\r\n"},
      {"3\r4\r\r",
       "\r\n\r\nEnter the X Coordinate: 3\r\n\r\nEnter the Y Coordinate: 4\r\n\r\n"
       "This will cost you 10 Credits, are you sure that you still want to do it?\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Visible(Run(c.keys, InfoOnSectors)), Visible(c.expected));
    EXPECT_EQ(me().Credits, 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, ScansTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
