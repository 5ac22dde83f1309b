// The end of a game: the player who owns every sector while every rival is
// destroyed wins; the win goes into the history and a fresh game begins.
#pragma once

#include <optional>
#include <string>

#include "door/door.h"
#include "state/file_changes.h"
#include "state/game_state.h"

namespace mossgate {

inline const char* const kHistoryFile = "MOSSGATE.HST";

// The player who has won g, or 0 while nobody has.
int WinnerOf(const GameState& g);

// Declares the winner, if there is one: puts the win in MOSSGATE.HST, a
// fresh game (of which g takes only the LastDay) and the end of the
// messages into changes. Returns the winner's alias, or nothing when
// nobody has won; tells nobody, so that it can run under the game lock.
std::optional<std::string> DeclareWinner(GameFiles& env, GameState& g, FileChanges& changes);
// The announcement of a win.
void TellWinner(Door& d, const std::string& alias);
// Both, for the one node that plays.
void WinnerCheck(GameFiles& env, GameState& g, Door& d);

}  // namespace mossgate
