// The game most in-process tests of the game play: ANN LEE (ACE), the
// caller, on her home sector 5,12, and BOB RAY (BEE) on his, 20,3, in an
// otherwise empty and bare galaxy, with the caller on a remote line in
// plain text. A test's own fixture derives from it and adds what it needs.
//
// Every test of it runs twice (each suite is instantiated over ::testing::Bool() with ModeName): with
// shared play off, and on, where each command is stored under the lock as
// it is made and the line is never used while the game is held. Either
// way the test fails on any error-log line it did not expect, and on any
// file written outside a commit.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate::testing {

class TwoCommanderGame : public ::testing::TestWithParam<bool> {
 protected:
  TwoCommanderGame();
  void TearDown() override;

  bool shared() const { return GetParam(); }
  // An error-log line the test causes on purpose, whole.
  void ExpectLogged(const std::string& line) { expected_log_.push_back(line); }
  // With shared play on, stores the game as the test set it up, as though
  // a command had (the first time, shares the folder). Run does it first.
  void StoreSetUp();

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
  // With shared play off, that nothing was saved yet (the session saves
  // at its end); on, that what the node holds is stored already.
  void ExpectSavedOnlyAtTheEnd();

  Rig rig;
  FakeLock lock;

 private:
  std::unique_ptr<HeldLineWatch> watch_;
  std::vector<std::string> expected_log_;
  bool setting_up_ = false;
};

// The two modes, named for the test's name.
std::string ModeName(const ::testing::TestParamInfo<bool>& info);

}  // namespace mossgate::testing
