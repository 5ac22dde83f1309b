/*
 * Plays typed keys to the sector menu and its commands, then checks the text sent and the player
 * and sector left behind. A test sets up me() and here(), runs a command or the whole menu, and
 * compares; several run more than once on the same state, so later figures build on earlier ones.
 * Text is compared without colour codes unless the test opens a remote with them. Each test runs
 * for both values of the suite's parameter.
 */
#include "empire/sector_menu.h"

#include <gtest/gtest.h>

#include "empire/empire.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::kMax;
using testing::Rig;
using testing::Visible;

class SectorMenuTest : public testing::TwoCommanderGame {
 protected:
  // The sector under the caller's fleet, by reference, so that a test can prepare it and
  // afterwards read what a command did to it.
  Sector& here() { return sector(5, 12); }
};

// Runs both increases at and around what the amount buys. An empty answer and "lots" count as 0
// and succeed even when nothing can be bought. "$A" is hexadecimal for 10: 100 fighters pay for it
// exactly, while 99 credits buy only 9 and are refused with nothing spent.
TEST_P(SectorMenuTest, IncreasesAtTheirLimits) {
  struct Case {
    bool fighters;
    int32_t amount;
    int32_t rate;
    const char* keys;
    int32_t amount_after;
    int32_t rate_after;
    std::string tail;  // from the answer's echo on
  } cases[] = {
      {true, 9, 0, "0\r", 9, 0, "0\r\n  Fighter Production Increased by : 0\r\n"},
      {true, 9, 0, "\r", 9, 0, "\r\n  Fighter Production Increased by : 0\r\n"},
      {true, 9, 0, "1\r", 9, 0, "1\r\n You Dummy!  You Can`t do that!\r\n"},
      {false, 25, 3, "2\r", 5, 5, "2\r\n  Credit Production Increased by : 2\r\n"},
      {false, 25, 0, "3\r", 25, 0, "3\r\n You Dummy!  You Can`t do that!\r\n"},
      {false, 25, 0, "-1\r", 25, 0, "-1\r\n You Dummy!  You Can`t do that!\r\n"},
      {true, 100, 0, "$A\r", 0, 10, "$A\r\n  Fighter Production Increased by : 10\r\n"},
      {false, 99, 0, "$A\r", 99, 0, "$A\r\n You Dummy!  You Can`t do that!\r\n"},
      {true, 25, 0, "lots\r", 25, 0, "lots\r\n  Fighter Production Increased by : 0\r\n"},
      {false, 50, kMax - 2, "5\r", 0, kMax, "5\r\n  Credit Production Increased by : 5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    (c.fighters ? me().Fighters : me().Credits) = c.amount;
    (c.fighters ? here().FighterRate : here().CreditRate) = c.rate;
    std::string sent = Run(c.keys, c.fighters ? IncreaseFighterRate : IncreaseCreditRate);
    // The same truncating division as in MostRateIncrease, so 9 shows a maximum of 0 and 25 one of
    // 2.
    std::string most = std::to_string(c.amount / 10);
    std::string head =
        c.fighters ? "\r\n You have " + std::to_string(c.amount) +
                         " Fighters with you.\r\n It takes 10 fighters to Increase the Production by 1.\r\n"
                   : "\r\n\r\n You have " + std::to_string(c.amount) +
                         " Credits with you.\r\n It takes 10 Credits to Increase the Production by 1.\r\n";
    EXPECT_EQ(Visible(sent), Visible(head + " You can increase the production by " + most +
                                     "\r\n How much do you wish to Increase the Production by: " + c.tail));
    EXPECT_EQ(c.fighters ? me().Fighters : me().Credits, c.amount_after);
    EXPECT_EQ(c.fighters ? here().FighterRate : here().CreditRate, c.rate_after);
    // The other resource is never touched.
    EXPECT_EQ(c.fighters ? here().CreditRate : here().FighterRate, 0);
    // A row sets only its own resource's rate and expects the other to be 0, so both are cleared
    // before the next row.
    here().CreditRate = here().FighterRate = 0;
  }
}

TEST_P(SectorMenuTest, IncreaseColoursDifferBetweenFightersAndCredits) {
  rig.OpenRemote(true);
  me().Fighters = 9;
  me().Credits = 25;
  // Only the first code carries the 1 for bright; the later ones name just the new colour. The
  // codes therefore depend on what was sent before, and the credit run below starts from the green
  // this one ends in.
  EXPECT_EQ(Visible(Run("0\r", IncreaseFighterRate)),
            Visible("\r\n" + kEsc + "[1;37m You have " + kEsc + "[35m9" + kEsc +
                    "[37m Fighters with you.\r\n It takes " + kEsc + "[35m10" + kEsc +
                    "[37m fighters to Increase the Production by " + kEsc + "[35m1" + kEsc +
                    "[37m.\r\n You can increase the production by " + kEsc + "[32m0\r\n" + kEsc +
                    "[37m How much do you wish to Increase the Production by: 0\r\n"
                    "  Fighter Production Increased by : " +
                    kEsc + "[32m0\r\n"));
  // The 25 has no code of its own. Yellow starts at the dot and is not sent again for the
  // maximum's line, only after the green figure.
  EXPECT_EQ(Visible(Run("2\r", IncreaseCreditRate)),
            Visible("\r\n\r\n" + kEsc + "[37m You have 25 Credits with you.\r\n It takes " + kEsc + "[35m10" +
                    kEsc + "[37m Credits to Increase the Production by " + kEsc + "[35m1" + kEsc +
                    "[33m.\r\n You can increase the production by " + kEsc + "[32m2\r\n" + kEsc +
                    "[33m How much do you wish to Increase the Production by: 2\r\n" + kEsc +
                    "[37m  Credit Production Increased by : " + kEsc + "[32m2\r\n"));
  // The refusal stays in the question's yellow.
  std::string refused = Run("9\r", IncreaseCreditRate);
  EXPECT_NE(
      refused.find(kEsc + "[33m How much do you wish to Increase the Production by: 9\r\n You Dummy!  You "
                          "Can`t do that!\r\n"),
      std::string::npos)
      << Visible(refused);
  // Of the two credit answers only the 2 was paid for: 25 - 20 = 5. The 9 was beyond the 0 units
  // that 5 credits buy.
  EXPECT_EQ(me().Credits, 5);
}

TEST_P(SectorMenuTest, TakeTwiceCollectsOnceAndAddsSaturating) {
  here().StockFighters = 7;
  here().StockCredits = 30;
  // There is room for only 10 of the 30 credits, so the holding stops at kMax. The message still
  // says 30, because it reports what left the sector.
  me().Credits = kMax - 10;
  EXPECT_EQ(Visible(Run("", TakeGoods)),
            Visible("\r\n\r\n You took 7 Fighters.\r\n You took 30 Credits.\r\n\r\n\r\n\r\n"));
  // The caller starts with 100 fighters, and 7 come from the stock.
  EXPECT_EQ(me().Fighters, 107);
  EXPECT_EQ(me().Credits, kMax);
  EXPECT_EQ(here().StockFighters, 0);
  EXPECT_EQ(here().StockCredits, 0);
  EXPECT_EQ(Visible(Run("", TakeGoods)),
            Visible("\r\n\r\n You took 0 Fighters.\r\n You took 0 Credits.\r\n\r\n\r\n\r\n"));
  EXPECT_EQ(me().Fighters, 107);
  EXPECT_EQ(me().Credits, kMax);
}

TEST_P(SectorMenuTest, KillAnsweredNoKeepsTheRatesAndYesKeepsOnlyTheStock) {
  here().FighterRate = 4;
  here().CreditRate = 9;
  here().StockFighters = 12;
  here().StockCredits = 40;
  // Without colour codes the move to the right arrives as 37 blanks; with them it is a cursor
  // sequence, as the next test shows.
  const std::string warning =
      "\r\n\r\n\r\n" + std::string(37, ' ') +
      "** WARNING **\a\a\a\r\n  Do you really want to destroy the production of this Sector? ";
  EXPECT_EQ(Visible(Run("n\r", KillProduction)), Visible(warning + "n\r\n"));
  EXPECT_EQ(here().FighterRate, 4);
  EXPECT_EQ(here().CreditRate, 9);
  EXPECT_EQ(Visible(Run("yes\r", KillProduction)),
            Visible(warning + "yes\r\n Production is now down to NIL!\r\n"));
  EXPECT_EQ(here().FighterRate, 0);
  EXPECT_EQ(here().CreditRate, 0);
  EXPECT_EQ(here().StockFighters, 12);
  EXPECT_EQ(here().StockCredits, 40);
  // Stock made earlier can still be collected once production has stopped: 100 + 12 fighters and
  // 1000 + 40 credits.
  Run("", TakeGoods);
  EXPECT_EQ(me().Fighters, 112);
  EXPECT_EQ(me().Credits, 1040);
}

// The bare return also shows that an empty answer is a no: nothing follows the question but the
// line break. The reset comes after the bells and before that break.
TEST_P(SectorMenuTest, KillWarningIsWhiteOnBlueThenReset) {
  rig.OpenRemote(true);
  EXPECT_EQ(Visible(Run("\r", KillProduction)),
            Visible("\r\n\r\n\r\n" + kEsc + "[37C" + kEsc + "[1;37;44m** WARNING **\a\a\a" + kEsc + "[0m" +
                    kEsc + "[1;33m\r\n  Do you really want to destroy the production of this Sector? \r\n"));
}

// Reads the figures back from the screen, so what is checked is the column they end in, not the
// blanks sent. The rows include stocks that just fill their field, such as 123456789 in the 9
// columns for fighters and -123456789 in the 10 for credits.
TEST_P(SectorMenuTest, ProductivityFiguresEndInColumns18And32) {
  struct Case {
    int32_t stock_fighters, fighter_rate, stock_credits, credit_rate;
  } cases[] = {
      {0, 0, 0, 0},
      {12345678, 5, 12, -3},
      {123456789, 1234567890, -123456789, -2000000000},
      {-7, 77, 123456789, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stock_fighters);
    here().StockFighters = c.stock_fighters;
    here().FighterRate = c.fighter_rate;
    here().StockCredits = c.stock_credits;
    here().CreditRate = c.credit_rate;
    // The loop below looks at every row of the screen, so figures left from the previous case
    // would be compared with this case's values.
    rig.screen().ClearWindow();
    std::string sent = Run("", ShowProductivity);
    const std::string head =
        "\r\n\r\nInformation on Sector 5,12.\r\n\r\n  Name       In Sector   Producing\r\n"
        " --------    ---------   ---------\r\n";
    EXPECT_EQ(Visible(sent.substr(0, head.size())), Visible(head));
    const Screen& screen = rig.screen();
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string text = screen.RowText(row);
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The heading rows start differently and are skipped.
      bool fighters = text.rfind(" Fighters", 0) == 0;
      bool credits = text.rfind(" Credits", 0) == 0;
      if (!fighters && !credits) continue;
      std::string stock = std::to_string(fighters ? c.stock_fighters : c.stock_credits);
      std::string rate = std::to_string(fighters ? c.fighter_rate : c.credit_rate);
      // Positions count from 0, so a stock ending in column 18 starts at 18 minus its length:
      // 12345678 is expected at position 10.
      EXPECT_EQ(text.substr(18 - stock.size(), stock.size()), stock) << text;
      EXPECT_EQ(text.size(), 32u) << text;
      EXPECT_EQ(text.substr(32 - rate.size()), rate) << text;
    }
  }
  // A ten-digit fighter stock no longer fits: no blank before it; eight
  // digits get one.
  here().StockFighters = 1234567890;
  here().FighterRate = 5;
  here().StockCredits = 12345678;
  here().CreditRate = 12;
  std::string sent = Run("", ShowProductivity);
  // The ten digits take one column more than planned, and the field of 14 for the rate follows
  // directly, so the 5 ends in column 33 instead of 32. This is searched for in the sent text,
  // since the column checks above would not hold.
  EXPECT_NE(sent.find("\r\n Fighters1234567890" + std::string(13, ' ') + "5\r\n Credits  12345678" +
                      std::string(12, ' ') + "12\r\n"),
            std::string::npos)
      << Visible(sent);
}

TEST_P(SectorMenuTest, MenuTextPromptAndLeaving) {
  std::string sent = Run("L\r", SectorMenu);
  EXPECT_EQ(Visible(sent),
            Visible("\r\n\r\n" + std::string(34, ' ') +
                    "SECTOR MENU\r\n\r\n"
                    "[F]ighter Increase        [C]redit Increase         [T]ake from Sector\r\n"
                    "[K]ill Productivity       [D]isplay Productivity    [L]eave Sector\r\n"
                    "\r\n\r\nSector Menu:  Time: 100  Which: L\r\n"));
  // L works by setting this flag, so finding it false shows that SectorMenu cleared it before
  // returning.
  EXPECT_FALSE(rig.s().QuitFlag);
}

TEST_P(SectorMenuTest, MenuColours) {
  rig.OpenRemote(true);
  // The small l must leave the menu as well, or the run would not end with this input.
  std::string sent = Run("l\r", SectorMenu);
  EXPECT_NE(sent.find(kEsc + "[33m[" + kEsc + "[32mF" + kEsc + "[33m]ighter Increase        [" + kEsc +
                      "[32mC" + kEsc + "[33m]redit Increase         [" + kEsc + "[32mT" + kEsc +
                      "[33m]ake from Sector\r\n" + kEsc + "[33m[" + kEsc + "[32mK"),
            std::string::npos)
      << Visible(sent);
  // Going from the bright yellow of the items to plain cyan takes a 0 in the code, to switch
  // bright off.
  EXPECT_NE(sent.find("\r\n\r\n" + kEsc + "[0;36mSector Menu:"), std::string::npos) << Visible(sent);
}

TEST_P(SectorMenuTest, ExpertModeHidesTheItemsAndOtherKeysDoNothing) {
  std::string sent = Run("X\rQ\r?\rL\r", SectorMenu);
  const std::string prompt = "\r\n\r\nSector Menu:  Time: 100  Which: ";
  // Equal first and last positions mean that the heading was not written a second time after X.
  EXPECT_EQ(sent.find("SECTOR MENU"), sent.rfind("SECTOR MENU"));
  // Q and ? are echoed and followed directly by a new prompt, with no message between.
  EXPECT_NE(sent.find("Which: X\r\n" + prompt + "Q\r\n" + prompt + "?\r\n" + prompt + "L\r\n"),
            std::string::npos)
      << Visible(sent);
  EXPECT_TRUE(rig.s().ExpertMode);
  EXPECT_FALSE(rig.s().QuitFlag);
  // Expert mode is kept in the session, so a new visit starts with the bare prompt.
  EXPECT_EQ(Visible(Run("L\r", SectorMenu)), Visible(prompt + "L\r\n"));
}

// The caller is player 1, who lands on sectors of owner 1 or of a matching partner. A match alone
// is not enough: with owner and ally both 0, or both -2, landing is refused.
TEST_P(SectorMenuTest, LandingOnlyOnOwnOrPartnersSector) {
  const std::string refusal = "You cannot land on a Sector if you or your Ally doesn`t Controll it.\r\n";
  struct Case {
    int owner;
    int ally;
    bool lands;
  } cases[] = {
      {1, NoAlly, true},  {2, 2, true},  {2, NoAlly, false}, {2, -2, false},
      {0, NoAlly, false}, {0, 0, false}, {-2, -2, false},    {3, 2, false},
  };
  for (const Case& c : cases) {
    // Puts both values into one number for the failure message: owner 2 with ally -2 reads 1998.
    SCOPED_TRACE(c.owner * 1000 + c.ally);
    here().Owner = static_cast<int8_t>(c.owner);
    me().Ally = static_cast<int8_t>(c.ally);
    // A refusal leaves the menu's keys unread.
    std::string sent = rig.Play("L\r", [&] { SectorMenu(rig.s()); });
    EXPECT_EQ(sent == refusal, !c.lands) << Visible(sent);
    // A landing uses up the L and its return, while a refusal comes before anything is read.
    EXPECT_EQ(rig.serial.incoming.empty(), c.lands);
    // Drops the keys a refusal left, which would otherwise still be waiting in the next case.
    rig.serial.incoming.clear();
  }
}

// Both players name each other as allies and the partner owns the sector. The caller must pay for
// the increases and receive the stock, while the partner's holdings and ownership stay as they
// were.
TEST_P(SectorMenuTest, OnThePartnersSectorTheCallersOwnGoodsAreUsed) {
  Player& bee = rig.game().player(2);
  bee.Ally = 1;
  me().Ally = 2;
  here().Owner = 2;
  here().StockFighters = 3;
  here().StockCredits = 8;
  me().Fighters = 50;
  // In order: 2 units for 20 fighters, 1 unit for 10 credits, then the stock of 3 and 8. The
  // caller ends with 33 fighters and 998 credits.
  std::string sent = Run("F\r2\rC\r1\rT\rD\rL\r", SectorMenu);
  EXPECT_NE(sent.find("Fighter Production Increased by : 2"), std::string::npos) << Visible(sent);
  EXPECT_NE(sent.find("Credit Production Increased by : 1"), std::string::npos) << Visible(sent);
  EXPECT_NE(sent.find("Information on Sector 5,12.\r\n"), std::string::npos);
  EXPECT_EQ(here().FighterRate, 2);
  EXPECT_EQ(here().CreditRate, 1);
  EXPECT_EQ(me().Fighters, 50 - 20 + 3);
  EXPECT_EQ(me().Credits, 1000 - 10 + 8);
  EXPECT_EQ(bee.Fighters, 100);
  EXPECT_EQ(bee.Credits, 1000);
  EXPECT_EQ(here().Owner, 2);
}

// TEST_P bodies run only through an instantiation. Bool() supplies false and true, so each test
// above runs twice, with ModeName labelling the runs.
INSTANTIATE_TEST_SUITE_P(BothModes, SectorMenuTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
