// Finding the caller's player slot, or enrolling a new player.
#pragma once

#include "flow/session.h"

namespace mossgate {

// Returns the caller's player number; the refusals end in DoorExit.
int Login(Session& s);

}  // namespace mossgate
