// The main menu and its key table.
#pragma once

#include "session/session.h"

namespace mossgate {

void ShowMainMenu(Session& s);
// Reads one command and runs the action of its first character.
void DispatchCommand(Session& s);
void ConfirmQuit(Session& s);
void ShowHelp(Session& s);
void ShowWinners(Session& s);

}  // namespace mossgate
