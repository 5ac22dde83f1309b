// The game lock for in-process tests: busy when another "node" holds it.
#pragma once

#include <cerrno>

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
  void Unlock() override { held = false; }
};

}  // namespace mossgate::testing
