#include "session/session.h"

#include "platform/random.h"

namespace mossgate {

Session::Session(Platform& p) : platform(p), door(p), game_files{p.files, p.clock, p.random} {}

int Session::Random(int n) { return platform.random.Random(n); }

}  // namespace mossgate
