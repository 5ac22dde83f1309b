/*
 * Checks the production rules on bare Player and Sector values, with no session or door involved.
 * One test runs purchases from a table, where a refusal must leave both numbers as they were. The
 * other collects a sector's stock twice and then stops its production, so each step starts from
 * what the last one left.
 */
#include "empire/production.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kMax;

TEST(Production, AnIncreaseCostsTenAUnitAndNoMoreThanTheAmountBuys) {
  struct Case {
    int32_t amount, rate, n;
    bool bought;
    int32_t amount_after, rate_after;
  } cases[] = {
      {25, 3, 2, true, 5, 5},           {25, 3, 0, true, 25, 3},
      {9, 0, 1, false, 9, 0},  // nine buys nothing
      {25, 0, 3, false, 25, 0},         {25, 0, -1, false, 25, 0},
      {50, kMax - 2, 5, true, 0, kMax},  // the rate saturates
      {-40, 7, 0, false, -40, 7},        // a damaged holding buys nothing, not even 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " for " + std::to_string(c.amount));
    int32_t amount = c.amount, rate = c.rate;
    EXPECT_EQ(InvestInProduction(amount, rate, c.n), c.bought);
    EXPECT_EQ(amount, c.amount_after);
    EXPECT_EQ(rate, c.rate_after);
  }
  // Integer division truncates toward zero: 99 / 10 is 9 and -15 / 10 is -1. A holding of -40 has
  // a maximum of -4, so even n = 0 is beyond it.
  EXPECT_EQ(MostRateIncrease(99), 9);
  EXPECT_EQ(MostRateIncrease(-15), -1);
}

TEST(Production, GoodsGoToThePlayerOnceAndSaturate) {
  Player p;
  p.Credits = kMax - 1;
  p.Fighters = 5;
  Sector s{.SectorFighters = 4, .StockCredits = 10, .StockFighters = 7, .CreditRate = 3, .FighterRate = 2};
  Goods taken = CollectGoods(p, s);
  EXPECT_EQ(taken.credits, 10);
  EXPECT_EQ(taken.fighters, 7);
  EXPECT_EQ(p.Credits, kMax);
  EXPECT_EQ(p.Fighters, 12);
  EXPECT_EQ(s.StockCredits, 0);
  EXPECT_EQ(s.StockFighters, 0);
  EXPECT_EQ(s.SectorFighters, 4) << "the defence is not goods";
  // The stock is at zero after the first call, so nothing can be credited twice.
  taken = CollectGoods(p, s);
  EXPECT_EQ(taken.credits + taken.fighters, 0);
  EXPECT_EQ(p.Fighters, 12);

  StopProduction(s);
  EXPECT_EQ(s.CreditRate, 0);
  EXPECT_EQ(s.FighterRate, 0);
  EXPECT_EQ(s.SectorFighters, 4);
}

}  // namespace
}  // namespace mossgate
