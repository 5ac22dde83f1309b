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
  TakeLock();
  locked_at_ = platform.clock.MonotonicMs();
  ReloadIfChanged();
}

void Session::TakeLock() {
  GameLock& lock = *platform.game_lock;
  // A hold is a few milliseconds: one that lasts is worth a word.
  int err = lock.Lock(kLockNoticeMs);
  if (err == ETIMEDOUT) {
    TellWaiting();
    err = lock.Lock(kLockWaitMs - kLockNoticeMs);
  }
  wait_told_ = false;
  if (err != 0) FatalIoError(err, kLockFile);
}

void Session::TellWaiting() {
  // On the way out the caller may be gone, and is told nothing more.
  if (wait_told_ || door.Exiting()) return;
  wait_told_ = true;
  door.DoorColor(kLightCyan);
  door.DoorWriteLn(kPleaseWait);
}

void Session::Refresh() {
  if (shared && !Holding() && game == known_ && !platform.files.Exists(kJournalFile) &&
      StoredGameUnchanged()) {
    return;
  }
  Commit([] {});
}

bool Session::StoredGameUnchanged() {
  if (!stamp_known_) return false;
  FileStamp now;
  std::string counter;
  // Under the lock nothing may be missed: the look opens the file anew.
  int err = Holding() ? platform.files.PeekOpened(kGameFile, now, GameRecord::kReserved, 4, counter)
                      : platform.files.Peek(kGameFile, now, GameRecord::kReserved, 4, counter);
  if (err != 0) return false;
  return now == seen_stamp_ && counter.size() == 4 && StoredGeneration(counter, 0) == Generation(known_);
}

void Session::NoteStamp() {
  std::string none;
  stamp_known_ = platform.files.PeekOpened(kGameFile, seen_stamp_, 0, 0, none) == 0;
}

bool Session::ReloadIfChanged() {
  // A node killed in the middle of storing left its journal behind.
  CompleteInterruptedJournal(platform.files);
  if (StoredGameUnchanged()) return false;
  // Nobody writes while this node holds the lock: the stamp is the read's.
  NoteStamp();
  std::string dat, clk;
  int err = platform.files.Read(kGameFile, dat);
  if (err != 0 && err != ENOENT) FatalIoError(err, kGameFile);
  bool cloak_read = platform.files.Read(kCloakFile, clk) == 0;
  if (!cloak_read || !GameFromBytes(dat, clk, game)) {
    // Missing, short or without its cloak file: read as at a start.
    LoadGame(game_files, game);
    NoteStamp();
  }
  if (CurrentPlayer != 0) {
    std::vector<Notice> more = NewsBetween(known_, game, CurrentPlayer);
    news.insert(news.end(), more.begin(), more.end());
  }
  known_ = game;
  return true;
}

void Session::StoreAndRelease() {
  bool store = game != known_;
  if (store) {
    CountChange(game);
    // Most commands change the game file alone, which is then replaced in
    // one step, without a journal.
    std::string clk = CloakBytes(game);
    if (clk != CloakBytes(known_)) pending_.Replace(kCloakFile, std::move(clk));
    pending_.Replace(kGameFile, GameFileBytes(game));
    known_ = game;
  }
  FileChanges changes = std::move(pending_);
  pending_ = FileChanges();
  if (!changes.empty()) changes.Commit(platform.files);
  if (store) NoteStamp();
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
