// Whether curses can draw the local screen on a terminal type, asked of
// terminfo before curses takes the terminal (a failed start of curses
// leaves memory behind and says nothing useful).
#pragma once

#include <string>

namespace mossgate {

// Empty when the type is known and can place its cursor; otherwise what
// is wrong with it, as a phrase ("the terminal type vt52x is unknown").
std::string TerminalTypeProblem(const std::string& term);

}  // namespace mossgate
