// The tests' own way to the game a session holds, which the program
// changes only through commits: to set a game up, or to spoil it on
// purpose.
#pragma once

#include "session/session.h"

namespace mossgate::testing {

struct GameBackDoor {
  static GameState& Game(Session& s) { return s.stored_.game_; }
  // Takes the game as it stands for the one this node last read or
  // wrote, as though a commit had stored it.
  static void KnowAsStored(Session& s) { s.stored_.known_ = s.stored_.game_; }
  // The game as the node last read or wrote it.
  static const GameState& Known(Session& s) { return s.stored_.known_; }
  // Drops what was set up since, for the stored game to bring it back.
  static void ForgetEdits(Session& s) { s.stored_.game_ = s.stored_.known_; }
};

// The game of s, to set up or to spoil.
inline GameState& GameOf(Session& s) { return GameBackDoor::Game(s); }

}  // namespace mossgate::testing
