/*
 * Fights are settled in memory here: a hit size drives the exchanges, an attack turns their
 * outcome into losses, and a separate handover gives a beaten empire to its winner. Nothing is
 * saved, and callers decide when the handover runs.
 */
#include "conquest/fight.h"

#include "base/saturate.h"
#include "state/slots.h"

namespace mossgate {

int32_t HitSize(int32_t n) { return n > 100 ? n / 100 : 1; }

void Engagement(RandomSource& random, int32_t& attackers, int32_t& defenders) {
  for (;;) {
    if (defenders > 0 && attackers > 0) {
      switch (random.Random(3)) {
        case 0: attackers -= HitSize(defenders); break;
        case 1: defenders -= HitSize(attackers); break;
        default:
          defenders -= HitSize(attackers);
          // Sized by the defenders left after the line above. With 500 against 3 they drop to -2,
          // which still hits for 1, so the attackers end at 499.
          attackers -= HitSize(defenders);
          break;
      }
    }
    if (attackers < 1) attackers = 0;
    if (defenders < 1) defenders = 0;
    if (attackers < 1 || defenders < 1) return;
  }
}

AttackLosses Attack(RandomSource& random, int32_t& fleet, int32_t committed, int32_t& defenders) {
  int32_t attackers = committed;
  int32_t defenders_before = defenders;
  Engagement(random, attackers, defenders);
  AttackLosses losses{committed - attackers, SatSub(defenders_before, defenders)};
  fleet -= losses.attackers;
  return losses;
}

int32_t HandOverEmpire(GameState& g, int winner, int loser) {
  Player& won = g.player(winner);
  Player& lost = g.player(loser);
  // Taken before the credits are zeroed below, since the return value needs it.
  int32_t loot = lost.Credits;
  lost.FleetX = static_cast<int8_t>(-winner);
  lost.FleetY = static_cast<int8_t>(g.LastDay);
  won.Credits = SatAdd(won.Credits, loot);
  lost.Credits = 0;
  lost.Fighters = 0;
  lost.Alive = 0;
  lost.TurnsLeft = 100;
  EndEmpire(g, loser, winner);
  return loot;
}

}  // namespace mossgate
