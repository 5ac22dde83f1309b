// The main menu, its key table and the prompt tail all menus share.
#pragma once

#include "flow/session.h"

namespace mossgate {

void ShowMainMenu(Session& s);
// Reads one command and runs the action of its first character.
void DispatchCommand(Session& s);
void ConfirmQuit(Session& s);
// "  Time: " and the minutes left, "  Which: ", then white for the answer.
void WritePromptTail(Session& s);
void ShowHelp(Session& s);
void ShowWinners(Session& s);

}  // namespace mossgate
