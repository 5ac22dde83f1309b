/*
 * Keeps the hang-up request in one flag of a type that a signal handler may set.
 */
#include "platform/hangup.h"

#include <csignal>

namespace mossgate {

namespace hangup_detail {
volatile std::sig_atomic_t g_hangup = 0;
}  // namespace hangup_detail

void RequestHangup() { hangup_detail::g_hangup = 1; }
void ClearHangup() { hangup_detail::g_hangup = 0; }

}  // namespace mossgate
