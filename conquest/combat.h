// The dialogues of all fighting, over the rules of fight.h: the player sees
// both strengths, attacks or retreats and commits fighters, and hears what
// came of it. FightOtherShip (conquest.h) and OccupySector use them, and
// MoveFleet starts EnterDefendedSector.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "conquest/fight.h"
#include "session/session.h"

namespace mossgate {

// The usual refusal of a fight with a fleet that is no longer there.
inline const char* const kNoOneToFight = "Sorry, there aren`t any other players in this sector";

// The line that ends a fight the player's fleet did not survive.
void WriteOutOfFighters(Door& d);

// Who opened the dialogue: it decides the status colours, the how-many
// prompt and the smallest commitment.
enum class AttackVariant { kFightOtherShip, kEnterDefendedSector, kOccupySector };

// Shows both strengths and asks attack or retreat until the player retreats
// or either side has no fighters. defenders is the stored count that fights
// back and takes its losses. Only the losses ever leave the current player's
// fleet, so the game is whole at every output. Returns the last answer to
// the attack-or-retreat question. Each attack is one command: still says,
// on the game as stored by then, whether the fight can go on; when it
// cannot, the player hears the usual refusal and the fight ends as a
// retreat ("R").
// The fighters that fight back: a fleet's, or a sector's.
struct Defenders {
  int player = 0;  // the fleet's commander; 0 for the sector at x, y
  int x = 0, y = 0;
  int32_t& In(GameState& g) const {
    return player != 0 ? g.player(player).Fighters : g.sector(x, y).SectorFighters;
  }
  int32_t In(const GameState& g) const {
    return player != 0 ? g.player(player).Fighters : g.sector(x, y).SectorFighters;
  }
};

std::string AttackDialogue(Session& s, const Defenders& defenders, AttackVariant variant,
                           const std::function<bool()>& still = {});

// The current player has destroyed opponent's fleet: the empire changes
// hands (HandOverEmpire), the player hears of it and the game is saved.
void DestroyOpponent(Session& s, int opponent);

// The fleet has just stepped into a sector of another player that holds
// fighters; they attack. A retreat, or a fleet left without fighters, steps
// back the way LastMoveKey came; a win takes the sector and saves the game.
void EnterDefendedSector(Session& s);

}  // namespace mossgate
