// Set from a signal handler when the caller's side is gone (SIGHUP) or the
// BBS asks the door to stop (SIGTERM). The door treats it as a lost carrier
// in every kind of session, so the game is still saved on the way out.
#pragma once

#include <csignal>

namespace mossgate {

namespace hangup_detail {
// Read on every byte's way out, so the look is inline.
extern volatile std::sig_atomic_t g_hangup;
}  // namespace hangup_detail

void RequestHangup();
inline bool HangupRequested() { return hangup_detail::g_hangup != 0; }
// For tests.
void ClearHangup();

}  // namespace mossgate
