/*
 * Tests the store in two layers. The StorePrices tests call the pricing and payment rules on a
 * bare Player or a scripted random source. The StoreTest tests run the dialogues with typed keys,
 * compare the whole output, and then look at the player's credits, fighters and cloak days. The
 * dialogue tests run once for each value of a Bool parameter.
 */
#include "empire/store.h"

#include <gtest/gtest.h>

#include <vector>

#include "empire/empire.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

TEST(StorePrices, AFighterCostsNinetyOneToAHundredForTheWholeRun) {
  testing::ScriptedRandom random;
  // 0 and 9 are the two ends of what Random(10) can draw, giving 100 - 0 and 100 - 9.
  random.script = {0, 9};
  EXPECT_EQ(DrawFighterPrice(random), 100);
  EXPECT_EQ(DrawFighterPrice(random), 91);
  // The bound matters as much as the result: asking for 11 would let the price fall to 90.
  EXPECT_EQ(random.asked, (std::vector<int>{10, 10}));
}

// At 95 each, 1000 credits buy 10 fighters for 950 and leave 50, while 11 would cost 1045. With 94
// credits one fighter is a single credit out of reach. The debt of 500 gives a limit of -5, so
// there even a purchase of 0 is refused.
TEST(StorePrices, FightersAreBoughtWithinTheCreditsAtTheRunsPrice) {
  struct Case {
    int32_t credits, price, n;
    bool bought;
    int32_t fighters_after, credits_after;
  } cases[] = {
      {1000, 95, 10, true, 110, 50},    {1000, 95, 11, false, 100, 1000}, {1000, 95, 0, true, 100, 1000},
      {1000, 95, -1, false, 100, 1000}, {94, 95, 1, false, 100, 94},      {-500, 91, 0, false, 100, -500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " at " + std::to_string(c.price));
    Player p;
    p.Fighters = 100;
    p.Credits = c.credits;
    EXPECT_EQ(FightersAffordable(p, c.price), c.credits / c.price);
    EXPECT_EQ(PayForFighters(p, c.n, c.price), c.bought);
    // Both fields are checked after refusals too, so a rule that changed one of them before
    // returning false would be caught.
    EXPECT_EQ(p.Fighters, c.fighters_after);
    EXPECT_EQ(p.Credits, c.credits_after);
  }
}

// One player goes through all the steps, so each starts from what the last one left: 999 credits
// are refused with the 2 days kept, 2500 become 1500 with 7 days, and a second purchase leaves the
// days at 7 and not 14.
TEST(StorePrices, ACloakCostsAThousandAndLastsAWeekFromNow) {
  Player p;
  p.Credits = 999;
  p.CloakDays = 2;
  EXPECT_FALSE(PayForCloak(p));
  EXPECT_EQ(p.Credits, 999);
  EXPECT_EQ(p.CloakDays, 2);
  p.Credits = 2500;
  EXPECT_TRUE(PayForCloak(p));
  EXPECT_EQ(p.Credits, 1500);
  EXPECT_EQ(p.CloakDays, CloakDuration);
  EXPECT_TRUE(PayForCloak(p));
  EXPECT_EQ(p.CloakDays, CloakDuration) << "the days never add up";
}

// Adds nothing to the base; it gives these tests a suite name of their own, which the
// instantiation at the end of the file needs.
class StoreTest : public testing::TwoCommanderGame {};

// The cloak dialogue up to its question, without colour codes. The menu test and the cloak edge
// test both append the echoed answer and the outcome to it.
const char kCloakOffer[] =
    "\r\n\r\nCloaking Devices are 1000 credits.\r\n"
    "They last for one week, or until the map is all controlled.\r\nDo you wish to purchase one? ";

TEST_P(StoreTest, MenuTakesOneCharacterAndOtherAnswersLeaveSilently) {
  const std::string menu =
      "\r\n\r\n\r\nWelcome to the Inter-Galactic Store.\r\nWe currently have several items in stock, those "
      "being\r\n"
      "1. Fighters\r\n2. Cloaking Devices\r\n\r\nWhich do you wish to purchase: ";
  EXPECT_EQ(Visible(Run("x\r", Store)), Visible(menu + "x\r\n"));
  EXPECT_EQ(Visible(Run("\r", Store)), Visible(menu + "\r\n"));
  // Keys after the first are neither echoed nor kept.
  EXPECT_EQ(
      Visible(Run("2abc\rY\r", Store)),
      Visible(menu + "2\r\n" + kCloakOffer + "Y\r\n\r\n\r\nYou just bought a Cloaking Device!\r\n\r\n\r\n"));
  EXPECT_EQ(me().CloakDays, 7);
  // The 0 lets the fighter dialogue finish without a purchase. Only the start of the output is
  // compared, since the lines further on depend on the run's price, which this test does not set.
  std::string sent = Run("1\r0\r", Store);
  EXPECT_EQ(sent.find(menu + "1\r\n\r\n\r\nYou have 100 Fighters\r\n"), 0u) << Visible(sent);
}

// With 950 credits at 95 the limit is exactly 10: buying 10 leaves 0 and buying 9 costs 855 and
// leaves 95. With 90 credits at 91 nothing can be bought, yet 0 is still accepted. An empty line
// and "ten" count as 0 and print no result line.
TEST_P(StoreTest, FighterPriceEdges) {
  struct Case {
    int32_t price, credits;
    const char* keys;
    int32_t most;
    std::string result;  // after the answer's line
    int32_t credits_after, fighters_after;
  } cases[] = {
      {95, 950, "10\r", 10, "You just bought 10 Fighters!\r\n", 0, 110},
      {95, 950, "11\r", 10, "Sorry, you cannot do that!\r\n", 950, 100},
      {95, 950, "-1\r", 10, "Sorry, you cannot do that!\r\n", 950, 100},
      {95, 950, "9\r", 10, "You just bought 9 Fighters!\r\n", 95, 109},
      {91, 90, "0\r", 0, "", 90, 100},
      {91, 90, "\r", 0, "", 90, 100},
      {91, 90, "1\r", 0, "Sorry, you cannot do that!\r\n", 90, 100},
      {100, 1000, "ten\r", 10, "", 1000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " " + c.keys);
    // Price, credits and fighters are set again for each case because an earlier purchase has
    // changed them.
    rig.s().FighterPrice = c.price;
    me().Credits = c.credits;
    me().Fighters = 100;
    std::string keys = c.keys;
    // The final "\r" only ends the input; the expected text adds the line break itself, so the
    // echo must leave it out.
    std::string echo = keys.substr(0, keys.size() - 1);
    EXPECT_EQ(Visible(Run(keys, BuyFighters)),
              Visible("\r\n\r\nYou have 100 Fighters\r\nYou have " + std::to_string(c.credits) +
                      " Credits\r\n\r\nThe Fighters are " + std::to_string(c.price) +
                      " credits each\r\n\r\n\r\nYou can buy " + std::to_string(c.most) +
                      " Fighters\r\n\r\nEnter number to buy: " + echo + "\r\n" + c.result + "\r\n\r\n"));
    EXPECT_EQ(me().Credits, c.credits_after);
    EXPECT_EQ(me().Fighters, c.fighters_after);
  }
}

// Codes appear only where the colour changes. "You have " after the first line and "The Fighters
// are " follow yellow text and need none, while the typed 10 is echoed in white.
TEST_P(StoreTest, FighterColours) {
  rig.OpenRemote(true);
  rig.s().FighterPrice = 95;
  me().Credits = 950;
  EXPECT_EQ(
      Visible(Run("10\r", BuyFighters)),
      Visible("\r\n\r\n" + kEsc + "[1;33mYou have " + kEsc + "[37m100" + kEsc + "[33m Fighters\r\nYou have " +
              kEsc + "[32m950" + kEsc + "[33m Credits\r\n\r\nThe Fighters are " + kEsc + "[36m95" + kEsc +
              "[33m credits each\r\n\r\n\r\nYou can buy " + kEsc + "[35m10" + kEsc +
              "[33m Fighters\r\n\r\nEnter number to buy: " + kEsc + "[37m10\r\n" + kEsc +
              "[33mYou just bought " + kEsc + "[36m10" + kEsc + "[33m Fighters!\r\n\r\n\r\n"));
}

// 1000 credits are just enough and 999 are one short. A purchase with 3 days left ends at 7 days,
// not 10, and an answer of "n" or an empty line changes nothing.
TEST_P(StoreTest, CloakPriceEdgesAndDaysNeverAddUp) {
  struct Case {
    int32_t credits;
    int days;
    const char* keys;
    std::string result;
    int32_t credits_after;
    int days_after;
  } cases[] = {
      {1000, 0, "y\r", "\r\n\r\nYou just bought a Cloaking Device!\r\n\r\n\r\n", 0, 7},
      {999, 0, "Y\r", "\a\aYou don't have enough credits!!\r\n", 999, 0},
      {5000, 3, "Yes\r", "\r\n\r\nYou just bought a Cloaking Device!\r\n\r\n\r\n", 4000, 7},
      {5000, 3, "n\r", "", 5000, 3},
      {5000, 3, "\r", "", 5000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credits);
    me().Credits = c.credits;
    me().CloakDays = static_cast<uint8_t>(c.days);
    // The prompt keeps one character, so "Yes" is echoed as "Y". For a bare return that first
    // character is the "\r" itself, which is not echoed.
    std::string echo = std::string(c.keys).substr(0, 1);
    if (echo == "\r") echo = "";
    EXPECT_EQ(Visible(Run(c.keys, BuyCloak)), Visible(kCloakOffer + echo + "\r\n" + c.result));
    EXPECT_EQ(me().Credits, c.credits_after);
    EXPECT_EQ(me().CloakDays, c.days_after);
  }
}

// The refusal carries no colour code of its own, so the bells and the text follow in the cyan set
// for the answer.
TEST_P(StoreTest, CloakColoursAndTheBellLine) {
  rig.OpenRemote(true);
  me().Credits = 999;
  EXPECT_EQ(Visible(Run("y\r", BuyCloak)),
            Visible("\r\n\r\n" + kEsc + "[1;33mCloaking Devices are " + kEsc + "[32m1000" + kEsc +
                    "[33m credits.\r\nThey last for one week, or until the map is all controlled.\r\n"
                    "Do you wish to purchase one? " +
                    kEsc + "[36my\r\n\a\aYou don't have enough credits!!\r\n"));
}

// Bool() supplies false and true, so each TEST_P above runs twice, with ModeName labelling the two
// runs.
INSTANTIATE_TEST_SUITE_P(BothModes, StoreTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
