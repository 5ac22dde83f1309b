// The one rule set of all fighting: an engagement of random exchanges
// between committed attackers and a defending count, and the dialogue in
// which the player sees both strengths, attacks or retreats and commits
// fighters. FightOtherShip (conquest.h) and OccupySector use them, and
// MoveFleet starts EnterDefendedSector.
#pragma once

#include <cstdint>
#include <string>

#include "session/session.h"

namespace mossgate {

// The line that ends a fight the player's fleet did not survive.
void WriteOutOfFighters(Door& d);

// What a side of n fighters takes off the other side in one hit.
int32_t HitSize(int32_t n);

// Runs exchanges until one side has no fighters; neither ends below 0.
// Nothing happens when either side starts with none.
void Engagement(Session& s, int32_t& attackers, int32_t& defenders);

// Who opened the dialogue: it decides the status colours, the how-many
// prompt and the smallest commitment.
enum class AttackVariant { kFightOtherShip, kEnterDefendedSector, kOccupySector };

// Shows both strengths and asks attack or retreat until the player retreats
// or either side has no fighters. defenders is the stored count that fights
// back and takes its losses. Only the losses ever leave the current player's
// fleet, so the game is whole at every output. Returns the last answer to
// the attack-or-retreat question.
std::string AttackDialogue(Session& s, int32_t& defenders, AttackVariant variant);

// The current player has destroyed opponent's fleet: the whole empire, its
// credits and its sectors go to the winner, and the game is saved.
void DestroyOpponent(Session& s, int opponent);

// The fleet has just stepped into a sector of another player that holds
// fighters; they attack. A retreat, or a fleet left without fighters, steps
// back the way LastMoveKey came; a win takes the sector and saves the game.
void EnterDefendedSector(Session& s);

}  // namespace mossgate
