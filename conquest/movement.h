// Moving the main fleet one sector at a time over a map with hard edges.
#pragma once

#include <optional>

#include "state/game_state.h"

namespace mossgate {

struct Step {
  int dx = 0;
  int dy = 0;
};

// The step a move key stands for: N U 8 north, S D 2 south, E R 6 east,
// W L 4 west (upper-case letters, digit characters). None for any other key.
std::optional<Step> StepOf(int key);

// Takes the fleet back the way move_key brought it, where that stays on the
// map; a key of no step leaves it where it is.
void StepBack(Player& fleet, int move_key);

}  // namespace mossgate
