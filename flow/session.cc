/*
 * Wires a session's door and game files to one shared platform.
 */
#include "flow/session.h"

#include "platform/random.h"

namespace mossgate {

// The class must declare door_platform before door, which is built from it.
Session::Session(Platform& p)
    : platform(p),
      door_platform{p.clock, p.console, p.wait, p.files, p.serial, p.args, p.getenv},
      door(door_platform),
      game_files{p.files, p.clock, p.random} {}

int Session::Random(int n) { return platform.random.Random(n); }

}  // namespace mossgate
