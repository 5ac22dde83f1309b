// The main program: start-up, the daily check, login, the main loop and
// the exit. Returns the exit status for the BBS.
#pragma once

#include <string_view>

#include "platform/version.h"
#include "session/session.h"

namespace mossgate {

inline const char* const kDoorName = "MossGate " MOSSGATE_VERSION;
inline const char* const kConfigFile = "MOSSGATE.CFG";
inline const char* const kGameInUse = "MossGate is being played on another node right now.";
inline const char* const kTryAgainLater = "Please try again in a few minutes.";

// Line 7 of MOSSGATE.CFG: this word there turns shared play off, so that
// one caller at a time plays and a second node is turned away.
inline const char* const kSinglePlayWord = "SINGLE";

int RunProgram(Platform& platform);
// The same on a session made by the caller (tests look at it afterwards).
int RunProgram(Session& s);

void SessionSetup(Session& s);
void ShowTitle(Session& s);
void DailyCheck(Session& s);
// Shared play: runs the daily maintenance when this node is the first to
// see the new day (the others wait for it and reload); true when it ran.
bool SharedDailyCheck(Session& s);
// Shared play, before each main menu: what other nodes did, the new day,
// the end of a commander destroyed meanwhile, new messages.
void CatchUp(Session& s);
// Whether shared play is on for the game folder (MOSSGATE.CFG line 7).
bool SharedPlayConfigured(Files& files);
// Whether a line 7 of MOSSGATE.CFG turns shared play off.
bool MeansOneNodeAtATime(std::string_view line);

}  // namespace mossgate
