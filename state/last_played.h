// When each player last played, for the sysop's list of players. The game
// record has no room for it, so it lives beside the game in MOSSGATE.PLY:
// one text line "YYYY-MM-DD NAME" per player name.
#pragma once

#include <map>
#include <string>

#include "state/game_state.h"

namespace mossgate {

struct Date;

inline const char* const kLastPlayedFile = "MOSSGATE.PLY";

// Player name to date ("2026-03-14"); empty when the file is missing or
// unreadable.
std::map<std::string, std::string> ReadLastPlayed(Files& files);

// Records today for the named player and drops the names that are no
// longer in the game. The error number of the write, or 0.
int RecordLastPlayed(Files& files, const GameState& g, const std::string& name, const Date& today);

}  // namespace mossgate
