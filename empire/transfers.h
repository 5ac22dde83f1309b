// The rules of moving fighters and credits, over the players and the
// sector alone: between the fleet and the defence of its sector, and to
// the partner. Nothing here talks to the caller; the dialogues of
// main-menu T and D and of the ally menu do.
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace mossgate {

// n fighters from the sector's defence into the fleet; false, and nothing
// moved, when n is below 0 or more than the sector holds.
bool PickUpFighters(Player& p, Sector& sector, int32_t n);
// n fighters from the fleet into the sector's defence; false, and nothing
// moved, when n is below 0 or more than the fleet holds.
bool StationFighters(Player& p, Sector& sector, int32_t n);

// n of one's own fighters or credits (mine) to the partner's (theirs):
// 0 always, else from 1 to mine; false, and nothing sent, otherwise.
bool SendToPartner(int32_t& mine, int32_t& theirs, int32_t n);

}  // namespace mossgate
