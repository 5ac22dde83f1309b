// Set from a signal handler when the caller's side is gone (SIGHUP) or the
// BBS asks the door to stop (SIGTERM). The door treats it as a lost carrier
// in every kind of session, so the game is still saved on the way out.
#pragma once

namespace mossgate {

void RequestHangup();
bool HangupRequested();
// For tests.
void ClearHangup();

}  // namespace mossgate
