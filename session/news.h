// What another node did that concerns a commander, read off two copies of
// the game: the one this node last knew and the one just stored.
#pragma once

#include <vector>

#include "session/session.h"
#include "state/game_state.h"

namespace mossgate {

// The news for player me, in the order the game tells it: the fleet, the
// sectors, the ally, the proposals. Nothing for a player who is no longer
// alive in after (the destroyed commander hears of it otherwise).
std::vector<Notice> NewsBetween(const GameState& before, const GameState& after, int me);

// Tells the news and forgets it.
void TellNews(Session& s);

}  // namespace mossgate
