// The game lock as flock on a file in the game directory. The kernel
// drops it when the process ends in any way, so a crashed or killed
// session never keeps the game from the next caller.
#pragma once

#include <string>

#include "platform/game_lock.h"

namespace mossgate {

inline const char* const kLockFile = "MOSSGATE.LCK";

class FlockLock : public GameLock {
 public:
  explicit FlockLock(std::string path = kLockFile) : path_(std::move(path)) {}
  ~FlockLock() override;
  FlockLock(const FlockLock&) = delete;
  FlockLock& operator=(const FlockLock&) = delete;

  // The lock file is created when missing and never removed: removing it
  // would let a third run lock a new file while the first still holds the
  // old one.
  int TryLock() override;
  void Unlock() override;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace mossgate
