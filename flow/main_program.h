// The main program: start-up, the daily check, login, the main loop and
// the exit. Returns the exit status for the BBS.
#pragma once

#include "door/config.h"
#include "platform/version.h"
#include "session/lock_wait.h"
#include "session/session.h"

namespace mossgate {

inline const char* const kDoorName = "MossGate " MOSSGATE_VERSION;
// What a caller hears when MOSSGATE.DAT is damaged.
inline const char* const kDamagedGameCaller =
    "*** The game file is damaged: the game cannot go on. Please tell the SysOp. ***";

int RunProgram(Platform& platform);
// The same on a session made by the caller (tests look at it afterwards).
int RunProgram(Session& s);

void SessionSetup(Session& s);
void ShowTitle(Session& s);
// True when the maintenance ran here.
bool DailyCheck(Session& s);
// Shared play: runs the daily maintenance when this node is the first to
// see the new day (the others wait for it and reload); true when it ran.
bool SharedDailyCheck(Session& s);
// Shared play, before each main menu: what other nodes did, the new day,
// the end of a commander destroyed meanwhile, new messages.
void CatchUp(Session& s);

}  // namespace mossgate
