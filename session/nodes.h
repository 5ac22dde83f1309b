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
// How long a second session of a commander waits for his session on
// another node to end (a caller who called back at once), and its word.
constexpr int kOtherSessionWaitMs = 10000;
inline const char* const kOtherSessionEnding = "Your session on another node is still ending, Please wait...";
// JoinNodes, waiting up to kOtherSessionWaitMs with that word while a
// running node plays the same player; false when it still does.
bool JoinNodesWaiting(Session& s);
// Takes this node's entry out.
void LeaveNodes(Session& s);
// Main-menu U: the commanders online now.
void ShowWhoIsOnline(Session& s);

}  // namespace mossgate
