// The rules of a sector's production, over a player and a sector: what an
// increase costs, collecting the goods and destroying the production.
// Nothing here talks to the caller; the sector menu does.
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace mossgate {

// Fleet fighters or credits at this price buy one unit of daily production.
constexpr int RateCost = 10;

// The most units an amount of fighters or credits buys.
constexpr int32_t MostRateIncrease(int32_t amount) { return amount / RateCost; }

// Buys n units of rate with amount (the player's fighters or credits); false,
// and nothing spent, when n is below 0 or beyond what amount buys.
bool InvestInProduction(int32_t& amount, int32_t& rate, int32_t n);

struct Goods {
  int32_t fighters = 0;
  int32_t credits = 0;
};

// Moves the sector's stock into the player's fleet and credits
// (saturating); what was taken.
Goods CollectGoods(Player& p, Sector& sector);

// The sector produces nothing from now on; its stock stays.
void StopProduction(Sector& sector);

}  // namespace mossgate
