// The main program: start-up, the daily check, login, the main loop and
// the exit. Returns the exit status for the BBS.
#pragma once

#include "platform/version.h"
#include "session/session.h"

namespace mossgate {

inline const char* const kDoorName = "MossGate " MOSSGATE_VERSION;
inline const char* const kConfigFile = "MOSSGATE.CFG";
inline const char* const kGameInUse = "MossGate is being played on another node right now.";
inline const char* const kTryAgainLater = "Please try again in a few minutes.";

int RunProgram(Platform& platform);
// The same on a session made by the caller (tests look at it afterwards).
int RunProgram(Session& s);

void SessionSetup(Session& s);
void ShowTitle(Session& s);
void DailyCheck(Session& s);

}  // namespace mossgate
