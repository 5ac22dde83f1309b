// The main menu and its key table.
#pragma once

#include "session/session.h"

namespace mossgate {

void ShowMainMenu(Session& s);
// Reads one command and runs the action of its first character.
void DispatchCommand(Session& s);
void ConfirmQuit(Session& s);
// Shared play: the commander was destroyed, or its slot emptied, by another
// node while this one played; the caller hears it as at a login, and the
// session ends. Nothing when the commander still plays.
void EndIfGone(Session& s);
void ShowHelp(Session& s);
void ShowWinners(Session& s);

}  // namespace mossgate
