/*
 * Keeps the request in a volatile sig_atomic_t, which a signal handler may store to.
 */
#include "platform/hangup.h"

#include <csignal>

namespace mossgate {

namespace {
volatile std::sig_atomic_t g_hangup = 0;
}

void RequestHangup() { g_hangup = 1; }
bool HangupRequested() { return g_hangup != 0; }
void ClearHangup() { g_hangup = 0; }

}  // namespace mossgate
