// The game most in-process tests of the game play: ANN LEE (ACE), the
// caller, on her home sector 5,12, and BOB RAY (BEE) on his, 20,3, in an
// otherwise empty and bare galaxy, with the caller on a remote line in
// plain text. A test's own fixture derives from it and adds what it needs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/fakes.h"

namespace mossgate::testing {

class TwoCommanderGame : public ::testing::Test {
 protected:
  TwoCommanderGame();

  Player& me() { return player(1); }
  Player& player(int n) { return rig.game().player(n); }
  Sector& sector(int x, int y) { return rig.game().sector(x, y); }

  // Types keys on the caller's line and runs f, which must return rather
  // than end the program and take every key; what the caller received.
  std::string Run(const std::string& keys, const std::function<void()>& f);
  std::string Run(const std::string& keys, void (*command)(Session&));

  // The game as the last save left it in MOSSGATE.DAT (so without cloak
  // days, which live in MOSSGATE.CLK).
  GameState Saved();

  Rig rig;
};

}  // namespace mossgate::testing
