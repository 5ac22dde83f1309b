// Two nodes on one game folder, for the tests of shared play: Ann (player
// 1) on this rig's session, on her home sector 5,12, and Bob (player 2) on
// another node, on his, 20,3, sharing the rig's files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate::testing {

// No node may keep the others waiting on its caller's line: fails the
// test when the line is used while the game is held in shared play.
class HeldLineWatch {
 public:
  HeldLineWatch(Rig& rig, FakeLock& lock) : rig_(rig) {
    rig.serial.on_use = [this, &lock] {
      if (lock.held && rig_.s().shared) ++uses_;
    };
  }
  ~HeldLineWatch() {
    rig_.serial.on_use = nullptr;
    EXPECT_EQ(uses_, 0) << "the line was used while the game was held";
  }
  HeldLineWatch(const HeldLineWatch&) = delete;
  HeldLineWatch& operator=(const HeldLineWatch&) = delete;

 private:
  Rig& rig_;
  int uses_ = 0;
};

// set_up changes the game before it is first stored.
struct TwoNodes {
  explicit TwoNodes(const std::function<void(GameState&)>& set_up = {}) {
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
    rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3);
    rig.s().CurrentPlayer = 1;
    rig.OpenRemote(false);
    if (set_up) set_up(rig.game());
    rig.ShareGame(lock);
    rig.s().LoginName = "ANN LEE";
    rig.s().PlayAs(1);
    bob = rig.OtherNode(2);
  }
  Session& ann() { return rig.s(); }
  const Player& me() { return ann().game.player(1); }
  GameState Stored() {
    GameState g;
    LoadGame(ann().game_files, g);
    return g;
  }
  // Types keys up to a question; while Ann's node waits for the answer,
  // Bob's node runs meanwhile, then the answer comes. What Ann received.
  std::string Interleave(const std::string& before, const std::function<void()>& meanwhile,
                         const std::string& answer, const std::function<void()>& command) {
    rig.wait.on_wait = [&, done = false]() mutable {
      if (done || !rig.serial.incoming.empty()) return;
      done = true;
      meanwhile();
      rig.serial.Type(answer);
    };
    std::string sent = rig.Play(before, command);
    EXPECT_TRUE(rig.serial.incoming.empty()) << "keys left over";
    return sent;
  }

  Rig rig;
  FakeLock lock;
  std::unique_ptr<Session> bob;
  HeldLineWatch watch{rig, lock};
};

}  // namespace mossgate::testing
