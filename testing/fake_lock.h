// The game lock for in-process tests: busy when another "node" holds it.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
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
// listed in `running` still run. Reuse gives a number to a new process.
class FakeProcesses : public NodeProcesses {
 public:
  int self = 100;
  std::set<int> running;
  // A host that cannot tell one process from another.
  bool blind = false;
  // Running processes of another program than the door.
  std::set<int> strangers;
  bool SameProgram(int id) override { return strangers.count(id) == 0; }
  int Self() override { return self; }
  bool Running(int id) override { return id == self || running.count(id) != 0; }
  std::string Identity(int id) override {
    if (blind || !Running(id)) return "";
    auto it = reused_.find(id);
    return "fake" + std::to_string(id) + "." + std::to_string(it == reused_.end() ? 0 : it->second);
  }
  void Reuse(int id) {
    ++reused_[id];
    running.insert(id);
  }

 private:
  std::map<int, int> reused_;
};

}  // namespace mossgate::testing
