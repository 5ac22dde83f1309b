// The nodes that play the game folder now (state/node_registry.h), as a
// session joins, leaves and lists them. Shared play only.
#pragma once

#include "session/session.h"

namespace mossgate {

inline const char* const kAlreadyPlaying = "You are already playing MossGate on another node.";
inline const char* const kOneSessionEach = "Only one session per player at a time, please.";

// Adds this node for the current player, after dropping the entries of
// nodes whose process has gone (or whose number another process has now). False, and nothing added, when a
// running node plays the same player already.
bool JoinNodes(Session& s);
// Takes this node's entry out.
void LeaveNodes(Session& s);
// Main-menu U: the commanders online now.
void ShowWhoIsOnline(Session& s);

}  // namespace mossgate
