// The plain and the ANSI high-score bulletins for the BBS.
#pragma once

#include <string>

#include "door/door.h"
#include "state/game_state.h"

namespace mossgate {

// Writes the bulletins of g to the two paths (an empty path: none); a
// failure is logged and the program goes on.
void WriteBulletins(Files& files, Door& d, const GameState& g, const std::string& ansi_path,
                    const std::string& plain_path);

}  // namespace mossgate
