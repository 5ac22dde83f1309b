// Small rules the empire commands share: who may use a sector, what an Ally
// field names, and the two-column list of players.
#pragma once

#include "session/session.h"

namespace mossgate {

// The partner an Ally field names (1 to 99), else 0.
int Partner(const Player& p);
// The player an outgoing proposal waits on (1 to 99), else 0.
int ProposalTarget(const Player& p);
// No partner and no proposal; a field that names nobody counts as free.
bool IsFree(const Player& p);

// The sector is the player's own or the partner's: the condition for
// landing and for moving fighters in and out of it.
bool OwnsOrAllied(const GameState& g, int player, const Sector& sector);

// On the game as stored now: the current player still plays and may
// still use the sector under its fleet (for one node alone nothing can
// have changed since the question).
bool StillMayUseSector(const Session& s);

// Writes the k-th entry (k from 1) of a two-column player list: the number,
// ".  " and the alias; odd entries move on to the second column, even ones
// end the line.
void WritePlayerColumn(Session& s, int k, int player);

}  // namespace mossgate
