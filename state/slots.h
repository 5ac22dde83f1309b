// A player slot that its commander leaves: what becomes of his empire and
// of the slot, for every way out of the game (a defeat, starting over, the
// maintenance's deletion, the sysop's remove, a new game).
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace mossgate {

// Whether an Ally value names the slot: an alliance with it, or a proposal
// to it.
constexpr bool NamesSlot(int ally, int slot) { return slot != 0 && (ally == slot || ally == -slot); }

// Ends the empire of the slot: every alliance and proposal that names it
// ends, its own with them, and its sectors go to heir (0: neutral). The
// number of sectors that changed hands.
int EndEmpire(GameState& g, int slot, int heir);

// Frees the slot for the next commander. Nothing of the one gone stays in
// it or points at it: the slot holds what a new game's slots hold
// (Player{}), but with turns_left turns for whoever takes it; no alliance
// or proposal names it; its sectors are neutral. The number of sectors
// freed. The mail to and from the slot goes with it: store the game with
// DropMailOfSlots.
int ClearSlot(GameState& g, int slot, int16_t turns_left = Player{}.TurnsLeft);

}  // namespace mossgate
