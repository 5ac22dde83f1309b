// The game lock for in-process tests: busy when another "node" holds it.
#pragma once

#include <cerrno>
#include <functional>
#include <set>
#include <vector>

#include "platform/game_lock.h"

namespace mossgate::testing {

class FakeLock : public GameLock {
 public:
  // Another run holds the game.
  bool busy = false;
  // Any other failure to report (0 for none).
  int error = 0;
  bool held = false;
  int attempts = 0;

  int TryLock() override {
    ++attempts;
    if (error != 0) return error;
    if (busy) return EWOULDBLOCK;
    held = true;
    return 0;
  }
  // The wait of every Lock that found the game held, and what happens
  // while one waits (another node lets go, say).
  std::vector<int> waits;
  std::function<void()> while_waiting;
  int Lock(int wait_ms) override {
    int err = TryLock();
    if (err != EWOULDBLOCK) return err;
    waits.push_back(wait_ms);
    if (while_waiting) {
      while_waiting();
      err = TryLock();
    }
    return err == EWOULDBLOCK ? ETIMEDOUT : err;
  }
  void Unlock() override { held = false; }
};

// Processes for in-process tests: this node is `self`, and the others
// listed in `running` still run.
class FakeProcesses : public NodeProcesses {
 public:
  int self = 100;
  std::set<int> running;
  int Self() override { return self; }
  bool Running(int id) override { return id == self || running.count(id) != 0; }
};

}  // namespace mossgate::testing
