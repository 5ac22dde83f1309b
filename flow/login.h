// Finding the caller's player slot, or enrolling a new player.
#pragma once

#include <string_view>

#include "session/session.h"

namespace mossgate {

// Returns the caller's player number; the refusals end in DoorExit.
int Login(Session& s);
// Takes a free slot (or a destroyed player's) for the caller; returns its
// number, or ends the session when the caller declines or nothing is free.
int Enrol(Session& s);
[[noreturn]] void TurnAwayNoSlot(Session& s);
// Shows the rankings before the session ends.
[[noreturn]] void TurnAwayMapFull(Session& s);
// Another node plays this player already (shared play).
[[noreturn]] void TurnAwaySecondSession(Session& s);
// Tells the caller two lines between blank ones and ends the session,
// storing nothing: the refusals of a second session and of a game in use.
[[noreturn]] void SendBack(Session& s, std::string_view first, std::string_view second);
inline const char* const kAliasInUse = "Sorry, that Alias is already in usage.  Please use another one.";
// True when no sector of the map is neutral.
bool MapAllOwned(const GameState& g);

}  // namespace mossgate
