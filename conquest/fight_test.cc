/*
 * The fight rules run here on plain counts and a bare game state, with every random draw scripted,
 * so each result can be worked out by hand. Tables cover the hit size, the exchanges, an attack's
 * losses and the step back after a retreat; the handover is checked field by field on a small game
 * of seven players.
 */
#include "conquest/fight.h"

#include <gtest/gtest.h>

#include <vector>

#include "conquest/movement.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kMax;
using testing::ScriptedRandom;

// The division drops the remainder, so 199 still hits for 1 and 200 is the first count to hit for
// 2. Counts at or below 0 must give 1 as well, because a side already beaten in an exchange may
// still strike back in it.
TEST(HitSize, OneUpToOneNinetyNineThenHundreds) {
  struct Case {
    int32_t n, hit;
  } cases[] = {{-5, 1},  {0, 1},   {1, 1},   {100, 1},     {101, 1},
               {199, 1}, {200, 2}, {299, 2}, {12345, 123}, {kMax, 21474836}};
  for (const Case& c : cases) EXPECT_EQ(HitSize(c.n), c.hit) << c.n;
}

// In the long case 1000 meet 250: the first draw takes 10 defenders, and the 240 left take 2
// attackers. The remaining 998 hit for 9 each time, so 27 more draws are needed to bring 240 to 0.
TEST(Engagement, ExchangesUntilOneSideIsGone) {
  struct Case {
    int32_t a, d;
    std::deque<int> draws;
    int32_t a_after, d_after;
  } cases[] = {
      // Both hit, the attackers first: the defenders' answer is sized by
      // what is left of them, and a side at or below 0 still hits for 1.
      {150, 1, {2}, 149, 0},
      {500, 3, {2}, 499, 0},
      {1, 1, {2}, 0, 0},
      {1000,
       250,
       {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       998,
       0},
      {5, 300, {0, 0}, 0, 300},
      {250, 3, {1, 1}, 250, 0},
      {2, 3, {0, 1, 1, 1}, 1, 0},
      // Nothing to fight with, or nothing to fight: no exchange.
      {0, 40, {}, 0, 40},
      {40, 0, {}, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.d));
    ScriptedRandom random;
    random.script = c.draws;
    int32_t a = c.a, d = c.d;
    Engagement(random, a, d);
    EXPECT_EQ(a, c.a_after);
    EXPECT_EQ(d, c.d_after);
    EXPECT_TRUE(random.script.empty());
    // One draw out of three for each exchange, and none at all when a side starts empty.
    EXPECT_EQ(random.asked, std::vector<int>(c.draws.size(), 3));
  }
}

// In the third case 150 of 500 attack 2: both sides lose 1, then the last defender falls. The
// fleet ends at 499, as the 350 held back never take part.
TEST(Attack, OnlyTheLossesLeaveTheFleet) {
  struct Case {
    int32_t fleet, committed, defenders;
    std::deque<int> draws;
    int32_t fleet_after, defenders_after, attackers_lost, defenders_lost;
  } cases[] = {
      {500, 200, 3, {1, 1}, 500, 0, 0, 3},  // the attackers only hit
      {500, 2, 300, {0}, 498, 300, 2, 0},   // the defenders only hit
      {500, 150, 2, {2, 1}, 499, 0, 1, 2},  // both hit, then the attackers
      {10, 0, 40, {}, 10, 40, 0, 0},        // nothing committed: no exchange
      {-5, 0, 40, {}, -5, 40, 0, 0},        // a damaged fleet keeps its count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.committed) + " of " + std::to_string(c.fleet) + " vs " +
                 std::to_string(c.defenders));
    ScriptedRandom random;
    random.script = c.draws;
    int32_t fleet = c.fleet, defenders = c.defenders;
    AttackLosses lost = Attack(random, fleet, c.committed, defenders);
    EXPECT_EQ(fleet, c.fleet_after);
    EXPECT_EQ(defenders, c.defenders_after);
    EXPECT_EQ(lost.attackers, c.attackers_lost);
    EXPECT_EQ(lost.defenders, c.defenders_lost);
    EXPECT_TRUE(random.script.empty());
    EXPECT_EQ(random.asked.size(), c.draws.size());
  }
}

// Player 2 loses to player 1, while players 3, 6 and 7 hold sectors or alliances that must come
// through untouched.
TEST(HandOverEmpire, TheWinnerTakesCreditsSectorsAndEndsEveryAllianceWithTheLoser) {
  GameState g;
  g.LastDay = 21;
  for (int n = 1; n <= 7; ++n) {
    g.player(n).UserName = "P" + std::to_string(n);
    g.player(n).Alive = 1;
    g.player(n).Credits = 1000;
    g.player(n).Fighters = 100;
  }
  g.player(2).Ally = 4;
  g.player(4).Ally = 2;
  g.player(5).Ally = -2;  // a proposal to the loser
  g.player(1).Ally = 2;   // the winner's own alliance with the loser ends too
  g.player(6).Ally = 7;   // others' alliances stay
  g.player(7).Ally = -6;
  g.player(2).Credits = 500;
  g.player(2).TurnsLeft = 3;
  g.player(2).CloakDays = 4;
  const Sector far{.SectorFighters = 9,
                   .StockCredits = 8,
                   .StockFighters = 7,
                   .CreditRate = 6,
                   .FighterRate = 5,
                   .Owner = 2};
  g.sector(1, 16) = far;
  g.sector(38, 1) = far;
  g.sector(30, 2).Owner = 3;

  EXPECT_EQ(HandOverEmpire(g, 1, 2), 500);
  const Player& loser = g.player(2);
  // A destroyed fleet's position records its end: minus the winner's number in x, the game's last
  // day in y.
  EXPECT_EQ(loser.FleetX, -1);
  EXPECT_EQ(loser.FleetY, 21);
  EXPECT_EQ(loser.Alive, 0);
  EXPECT_EQ(loser.Credits, 0);
  EXPECT_EQ(loser.Fighters, 0);
  EXPECT_EQ(loser.TurnsLeft, 100);
  EXPECT_EQ(loser.Ally, NoAlly);
  EXPECT_EQ(loser.UserName, "P2") << "the slot stays the loser's until the next day";
  EXPECT_EQ(loser.CloakDays, 4);
  EXPECT_EQ(g.player(1).Credits, 1500);
  for (int n : {1, 4, 5}) EXPECT_EQ(g.player(n).Ally, NoAlly) << n;
  EXPECT_EQ(g.player(6).Ally, 7);
  EXPECT_EQ(g.player(7).Ally, -6);
  // Whole sectors are compared, so fighters, stocks and rates must arrive unchanged with only the
  // owner different.
  Sector taken = far;
  taken.Owner = 1;
  EXPECT_EQ(g.sector(1, 16), taken);
  EXPECT_EQ(g.sector(38, 1), taken);
  EXPECT_EQ(g.sector(30, 2).Owner, 3);

  // The loot saturates.
  g.player(1).Credits = kMax - 5;
  g.player(3).Credits = 100;
  // The full 100 is returned although the winner had room for only 5 of it.
  EXPECT_EQ(HandOverEmpire(g, 1, 3), 100);
  EXPECT_EQ(g.player(1).Credits, kMax);
}

// Keys are characters here, so '8' and not the number 8. It came from y 5 to 6, and stepping back
// returns to 5. From y 1 the step would leave the map, so the fleet stays, as it does for a key
// that is no direction.
TEST(StepBack, GoesBackTheWayTheKeyCameWhileOnTheMap) {
  struct Case {
    int key, x, y, x_after, y_after;
  } cases[] = {
      {'8', 5, 6, 5, 5},   {'N', 5, 6, 5, 5}, {'2', 5, 6, 5, 7},
      {'E', 5, 6, 4, 6},   {'W', 5, 6, 6, 6}, {'8', 5, 1, 5, 1},  // back off the map: it stays
      {'4', 38, 3, 38, 3}, {0, 5, 6, 5, 6},   {'Q', 5, 6, 5, 6},
  };
  for (const Case& c : cases) {
    Player p;
    p.FleetX = static_cast<int8_t>(c.x);
    p.FleetY = static_cast<int8_t>(c.y);
    StepBack(p, c.key);
    EXPECT_EQ(p.FleetX, c.x_after) << char(c.key) << " from " << c.x << "," << c.y;
    EXPECT_EQ(p.FleetY, c.y_after) << char(c.key) << " from " << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace mossgate
