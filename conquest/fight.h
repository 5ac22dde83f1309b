// The rules of every fight, over the game and the random source alone: the
// exchanges of an engagement, an attack's losses, and what a destroyed
// fleet hands over. Nothing here talks to the caller; the dialogues in
// combat.h ask, call these and tell what happened.
#pragma once

#include <cstdint>

#include "platform/random.h"
#include "state/game_state.h"

namespace mossgate {

// What a side of n fighters takes off the other side in one hit.
int32_t HitSize(int32_t n);

// Runs exchanges until one side has no fighters; neither ends below 0.
// Nothing happens when either side starts with none.
void Engagement(RandomSource& random, int32_t& attackers, int32_t& defenders);

struct AttackLosses {
  int32_t attackers = 0;
  int32_t defenders = 0;
};

// committed fighters of fleet attack defenders. The committed fighters
// never leave the fleet: only the attackers' losses are taken off it, and
// the defenders keep what is left of them.
AttackLosses Attack(RandomSource& random, int32_t& fleet, int32_t committed, int32_t& defenders);

// Player winner has destroyed loser's fleet: the loser is marked destroyed
// (by the winner, on the game's LastDay), every alliance and proposal with
// it ends, and its credits (saturating) and sectors go to the winner.
// Returns the credits taken.
int32_t HandOverEmpire(GameState& g, int winner, int loser);

}  // namespace mossgate
