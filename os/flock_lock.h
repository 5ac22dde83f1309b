// The game lock as flock on a file in the game directory. The kernel
// drops it when the process ends in any way, so a crashed or killed
// session never keeps the game from the next caller.
#pragma once

#include <string>

#include "platform/game_lock.h"

namespace mossgate {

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
  // Waits without spinning, trying again after a pause of a fraction of a
  // millisecond. Nodes that wait go first, in no fixed order among them:
  // a node that comes, or comes back, while others wait joins them, and
  // each has the same chance at every try, so that none waits for long.
  int Lock(int wait_ms) override;
  static constexpr long kMinPauseUs = 300, kMaxPauseUs = 1500;
  void Unlock() override;

 private:
  std::string path_;
  int fd_ = -1;
};

// Processes by their id; a process of another user still runs, a zombie
// (ended, not reaped yet) does not.
// A process is identified by its start time (clock ticks since boot, from
// /proc/<id>/stat) and the boot it started in: "TICKS@BOOT-ID". Empty
// where /proc does not show them (not mounted, or hidden from this user).
class PosixProcesses : public NodeProcesses {
 public:
  explicit PosixProcesses(std::string proc = "/proc") : proc_(std::move(proc)) {}
  int Self() override;
  bool Running(int id) override;
  std::string Identity(int id) override;
  // By /proc/<id>/exe, else (another user's process) /proc/<id>/comm.
  bool SameProgram(int id) override;

 private:
  std::string proc_;
};

}  // namespace mossgate
