// The game folder's lock. Several nodes of a BBS may start the door at
// once; whoever changes the game holds this lock from reading the stored
// game to writing it back, so that no node saves over another's move.
// In shared play a node holds it for one command at a time; with shared
// play off the run that holds it owns the game until the process ends.
#pragma once

#include <string>

namespace mossgate {

inline const char* const kLockFile = "MOSSGATE.LCK";

class GameLock {
 public:
  virtual ~GameLock() = default;
  // Takes the lock without waiting. 0 when this run now holds it,
  // EWOULDBLOCK when another run does, otherwise the error number of the
  // failure. Held until Unlock or the end of the process.
  virtual int TryLock() = 0;
  // Takes the lock, waiting at most wait_ms while another run holds it:
  // 0, ETIMEDOUT when the wait ran out, otherwise the error number.
  virtual int Lock(int wait_ms) = 0;
  // Gives the game up once it is stored: after it this run writes no game
  // file until it takes the lock again.
  virtual void Unlock() = 0;
};

// The processes that play: each node's own number, and whether another
// node's process still runs (a node killed without a goodbye leaves its
// entry in the registry behind). Process numbers are reused, so a number
// alone does not say that the node runs: its identity does.
class NodeProcesses {
 public:
  virtual ~NodeProcesses() = default;
  virtual int Self() = 0;
  // Whether some process has the number now.
  virtual bool Running(int id) = 0;
  // One word, no blanks, that tells the process with this number now from
  // every other that had or will have it on this host; empty when the
  // host cannot tell (or no process has the number).
  virtual std::string Identity(int id) = 0;
  // Whether the process with this number runs the same program as this
  // one (a MossGate door); true where the host cannot tell.
  virtual bool SameProgram(int id) {
    (void)id;
    return true;
  }

  // Whether the very process that had this number and identity runs.
  // Without an identity on either side it is the number alone: a host
  // that cannot tell processes apart neither locks a player out nor lets
  // a second session in unseen.
  bool StillRuns(int id, const std::string& identity) {
    // The identity first: a process that ends between the two looks gone.
    std::string now = identity.empty() ? std::string() : Identity(id);
    if (!Running(id)) return false;
    // Without an identity, the program at least must be a door's: an
    // unrelated process that got the number keeps no player out.
    if (identity.empty()) return SameProgram(id);
    return now.empty() || now == identity;
  }
};

}  // namespace mossgate
