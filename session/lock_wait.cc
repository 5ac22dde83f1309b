/*
 * Waits for the game lock in short slices, so that between looks the caller's line is served, a
 * hang-up is noticed and the caller is told why nothing happens. The wait ends with the lock
 * taken, a fatal error or the session's end. A session already on its way out gets the shorter
 * bound.
 */
#include "session/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/game_lock.h"
#include "platform/hangup.h"
#include "platform/program_exit.h"
#include "platform/serial_port.h"

namespace mossgate {

void SendBack(Door& d, std::string_view first, std::string_view second) {
  // Both hooks are cleared ahead of DoorExit, which must not find them set.
  d.save_game = nullptr;
  d.write_bulletins = nullptr;
  d.DoorNewLines(1);
  d.DoorColor(kYellow);
  d.DoorWriteLn(first);
  d.DoorWriteLn(second);
  d.DoorNewLines(1);
  d.DoorExit();
}

void TellLockWait(Door& door, bool& told) {
  if (told || door.Exiting()) return;
  told = true;
  door.DoorColor(kLightCyan);
  door.DoorWriteLn(kPleaseWait);
}

void WaitForGameLock(Door& door, DoorPlatform& platform, GameLock& lock, bool& told) {
  const bool leaving = door.Exiting();
  const int bound = leaving ? kExitLockWaitMs : kLockWaitMs;
  const int64_t start = platform.clock.MonotonicMs();
  // Each look waits at least a slice, so the looks count the time too
  // where the clock is not to be had.
  int64_t looked = 0;
  for (;;) {
    int err = lock.Lock(kLockSliceMs);
    if (err == 0) return;
    if (err != ETIMEDOUT) FatalIoError(err, kLockFile);
    looked += kLockSliceMs;
    // With a clock that stands still, 300 looks of 100 ms still reach the bound of 30000.
    int64_t waited = std::max(platform.clock.MonotonicMs() - start, looked);
    if (waited >= kLockNoticeMs && !told && !leaving) {
      TellLockWait(door, told);
      platform.console.Show(door.screen());
    }
    // What waits for the caller goes out, and his hang-up comes in.
    door.Line().Delay(0);
    bool gone = HangupRequested() || (!door.LocalMode && !platform.serial.CarrierPresent());
    // On the way out a hang-up changes nothing, and the wait runs on to its bound.
    if (gone && !leaving) door.DoorExit();
    if (waited < bound) continue;
    door.DoorLogError(LogCode::kLockNeverCame, std::string(kLockFile) + " held by another node for " +
                                                   std::to_string(waited / 1000) + " s; the session ended");
    // The exit is under way here, so SendBack, which would call DoorExit again, is passed over.
    if (leaving) throw ProgramExit{0};
    SendBack(door, kGameInUse, kTryAgainLater);
  }
}

}  // namespace mossgate
