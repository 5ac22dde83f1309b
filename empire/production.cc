/*
 * Changes the player's and the sector's figures in place with saturating arithmetic, so a sum
 * beyond the 32-bit range stops at its limit.
 */
#include "empire/production.h"

#include "base/saturate.h"

namespace mossgate {

bool InvestInProduction(int32_t& amount, int32_t& rate, int32_t n) {
  // An amount of 25 allows 2; -40 allows -4, so even 0 is refused.
  if (n > MostRateIncrease(amount) || n < 0) return false;
  amount = SatSub(amount, SatMul(n, RateCost));
  rate = SatAdd(rate, n);
  return true;
}

Goods CollectGoods(Player& p, Sector& sector) {
  Goods taken{sector.StockFighters, sector.StockCredits};
  p.Credits = SatAdd(p.Credits, taken.credits);
  p.Fighters = SatAdd(p.Fighters, taken.fighters);
  sector.StockCredits = 0;
  sector.StockFighters = 0;
  return taken;
}

void StopProduction(Sector& sector) {
  sector.CreditRate = 0;
  sector.FighterRate = 0;
}

}  // namespace mossgate
