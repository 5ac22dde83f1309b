#include "session/session.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/game_lock.h"
#include "platform/program_exit.h"
#include "platform/random.h"
#include "session/news.h"
#include "state/file_changes.h"

namespace mossgate {

Session::Session(Platform& p) : platform(p), door(p), game_files{p.files, p.clock, p.random} {}

void Session::SaveDroppingMailOf(const std::set<int>& slots) {
  if (shared) {
    DropMailOfSlots(platform.files, slots, pending_);
    return;
  }
  FileChanges changes;
  AddGame(changes, game);
  DropMailOfSlots(platform.files, slots, changes);
  changes.Commit(platform.files);
}

int Session::Random(int n) { return platform.random.Random(n); }

void Session::HoldGame() {
  // A change made outside a commit would be lost at the next reload; say
  // so once, so that such a fault cannot hide.
  if (game != known_ && !stray_logged_) {
    stray_logged_ = true;
    door.DoorLogError(41, "a change to the game outside a command", false);
  }
  int err = platform.game_lock->Lock(kLockWaitMs);
  if (err != 0) FatalIoError(err, kLockFile);
  locked_at_ = platform.clock.MonotonicMs();
  ReloadIfChanged();
}

bool Session::ReloadIfChanged() {
  // A node killed in the middle of storing left its journal behind.
  CompleteInterruptedChanges(platform.files);
  std::string dat, clk;
  int err = platform.files.Read(kGameFile, dat);
  if (err != 0 && err != ENOENT) FatalIoError(err, kGameFile);
  platform.files.Read(kCloakFile, clk);
  if (dat == seen_game_ && clk == seen_cloak_ && !dat.empty()) return false;
  LoadGame(game_files, game);
  ReadSeen();
  if (CurrentPlayer != 0) {
    std::vector<Notice> more = NewsBetween(known_, game, CurrentPlayer);
    news.insert(news.end(), more.begin(), more.end());
  }
  known_ = game;
  return true;
}

// LoadGame may have made a missing file: what is stored now is what the
// next look compares with.
void Session::ReadSeen() {
  if (platform.files.Read(kGameFile, seen_game_) != 0) seen_game_.clear();
  if (platform.files.Read(kCloakFile, seen_cloak_) != 0) seen_cloak_.clear();
}

void Session::ReloadOwnWrite() {
  LoadGame(game_files, game);
  ReadSeen();
  known_ = game;
  // Counted as a change, so that the generation tells the other nodes.
  SetGeneration(game, Generation(game) + 1);
}

void Session::StoreAndRelease() {
  if (game != known_) {
    SetGeneration(game, Generation(game) + 1);
    AddGame(pending_, game);
    seen_game_ = GameFileBytes(game);
    seen_cloak_ = CloakBytes(game);
    known_ = game;
  }
  FileChanges changes = std::move(pending_);
  pending_ = FileChanges();
  if (!changes.empty()) changes.Commit(platform.files);
  ReleaseHold();
}

void Session::ReleaseHold() {
  pending_ = FileChanges();
  int64_t held = platform.clock.MonotonicMs() - locked_at_;
  platform.game_lock->Unlock();
  locked_at_ = -1;
  if (held > kLockFaultMs) {
    door.DoorLogError(43, std::string(kLockFile) + " held " + std::to_string(held) + " ms", false);
  }
}

void Session::LoadShared() {
  if (!shared) {
    LoadGame(game_files, game);
    return;
  }
  Refresh();
}

}  // namespace mossgate
