/*
 * Builds a session around the given platform; game and news are references into stored_, so they
 * live as long as it does.
 */
#include "session/session.h"

#include "platform/random.h"

namespace mossgate {

Session::Session(Platform& p)
    : platform(p),
      door(p),
      game_files{p.files, p.clock, p.random, {}},
      stored_(p, door, game_files, shared, CurrentPlayer),
      game(stored_.game()),
      news(stored_.news) {
  // The callback holds this, which stays valid because a Session cannot be copied.
  game_files.journal_dropped = [this] { door.DoorLogError(LogCode::kJournalDropped, kJournalDropped); };
}

int Session::Random(int n) { return platform.random.Random(n); }

}  // namespace mossgate
