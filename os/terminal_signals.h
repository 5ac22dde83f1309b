// Signals of a door run: SIGHUP and SIGTERM become a hang-up request, so
// the session still leaves through its exit and saves the game; a broken
// line is an error, not a kill (SIGPIPE ignored); and a fatal signal puts
// the terminal back the way it was found before the default action.
#pragma once

namespace mossgate {

// Installs the handlers. Call before the terminal console takes the
// terminal, so the curses library leaves these signals to us.
void InstallSignalHandlers();

// Remembers the terminal settings of fd for the fatal-signal handler.
void SaveTerminalState(int fd);
// Forgets them again once the terminal has been handed back normally.
void ForgetTerminalState();

// Puts the saved settings back and resets the display; async-signal-safe.
void RestoreTerminalNow();

}  // namespace mossgate
