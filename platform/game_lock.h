// One game at a time: several nodes of a BBS may start the door at once,
// and two sessions that both load the game lose one another's play when
// they save. The run that holds this lock owns the game files until the
// process ends.
#pragma once

namespace mossgate {

class GameLock {
 public:
  virtual ~GameLock() = default;
  // Takes the lock without waiting. 0 when this run now holds it,
  // EWOULDBLOCK when another run does, otherwise the error number of the
  // failure. Held until Unlock or the end of the process.
  virtual int TryLock() = 0;
  // Gives the game up once it is stored: after it this run writes no game
  // file, and the next caller need not wait while a slow line drains.
  virtual void Unlock() = 0;
};

}  // namespace mossgate
