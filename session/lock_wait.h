// A node's wait for the game lock while its caller is on the line: the
// caller hears why nothing happens, a hang-up is noticed, and a lock that
// never comes ends the session in the game's own words.
#pragma once

#include <string_view>

namespace mossgate {

class Door;
class GameLock;
struct DoorPlatform;

// How long a node waits for another's command to be stored, how long
// before the caller is told why nothing happens, how long one look at the
// lock waits before the line is looked after, and how long the way out of
// a session waits (nobody is told then, and the caller may be gone).
constexpr int kLockWaitMs = 30000;
constexpr int kLockNoticeMs = 1000;
constexpr int kLockSliceMs = 100;
constexpr int kExitLockWaitMs = 1000;
inline const char* const kPleaseWait = "Another node is updating the game, Please wait...";
// The game's words for a game that another node keeps.
inline const char* const kGameInUse = "MossGate is being played on another node right now.";
inline const char* const kTryAgainLater = "Please try again in a few minutes.";

// Sends the caller back to the BBS with two lines, storing nothing more
// on the way out.
[[noreturn]] void SendBack(Door& door, std::string_view first, std::string_view second);

// Tells the caller, once a wait (told remembers it), that another node
// holds the game; nothing on the way out.
void TellLockWait(Door& door, bool& told);

// Takes the lock, waiting in slices; between them the caller's line keeps
// moving, the caller is told after kLockNoticeMs, and a caller who hung up
// ends the session at once (as a lost carrier). Past kLockWaitMs the
// session ends with kGameInUse, a line in the error log and status 0; on
// the way out past kExitLockWaitMs, storing nothing more. Any other
// failure of the lock ends the program as a file failure.
void WaitForGameLock(Door& door, DoorPlatform& platform, GameLock& lock, bool& told);

}  // namespace mossgate
