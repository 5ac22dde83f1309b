#include "session/stored_game.h"

#include <cerrno>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/game_lock.h"
#include "platform/program_exit.h"
#include "session/lock_wait.h"
#include "session/news.h"
#include "session/session.h"

namespace mossgate {

FileChanges& GameChange::pending() { return stored_.pending_; }

void GameChange::Save() {
  if (!stored_.shared_) SaveGame(stored_.files_, game_);
}

void GameChange::SaveDroppingMailOf(const std::set<int>& slots) {
  if (stored_.shared_) {
    DropMailOfSlots(stored_.files_.files, slots, stored_.pending_);
    return;
  }
  FileChanges changes;
  AddGame(changes, game_);
  DropMailOfSlots(stored_.files_.files, slots, changes);
  changes.Commit(stored_.files_.files);
}

StoredGame::StoredGame(Platform& platform, Door& door, GameFiles& files, const bool& shared,
                       const int& player)
    : platform_(platform), door_(door), files_(files), shared_(shared), player_(player) {}

void StoredGame::PlayAs(int player, const std::string& name) {
  commander_ = Commander{player, name, game_.player(player).Alias, false};
}

bool StoredGame::CommanderHere() const {
  if (commander_.slot == 0) return true;
  const Player& p = game_.player(commander_.slot);
  return !commander_.lost && p.UserName == commander_.name && p.Alias == commander_.alias;
}

void EndForLostCommander(Door& d) {
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorWriteLn(kCommanderGone);
  d.DoorNewLines(2);
  d.DoorExit();
}

void StoredGame::HoldGame() {
  // Nothing outside a commit can change the game; a change that got past
  // that would be lost at the next reload, and is said once.
  if (game_ != known_ && !stray_logged_) {
    stray_logged_ = true;
    door_.DoorLogError(LogCode::kStrayChange, "a change to the game outside a command");
  }
  TakeLock();
  locked_at_ = platform_.clock.MonotonicMs();
  ReloadIfChanged();
}

void StoredGame::TakeLock() {
  // A hold is a few milliseconds: one that lasts is worth a word.
  WaitForGameLock(door_, platform_, *platform_.game_lock, wait_told_);
  wait_told_ = false;
}

void StoredGame::TellWaiting() { TellLockWait(door_, wait_told_); }

void StoredGame::Refresh() {
  if (shared_ && !Holding() && game_ == known_ && !platform_.files.Exists(kJournalFile) &&
      StoredGameUnchanged()) {
    return;
  }
  Commit(CommitFor::kNode, [](GameChange&) {});
}

bool StoredGame::StoredGameUnchanged() {
  if (!stamp_known_) return false;
  FileStamp now;
  std::string counter;
  // Under the lock nothing may be missed: the look opens the file anew.
  int err = Holding() ? platform_.files.PeekOpened(kGameFile, now, GameRecord::kReserved, 4, counter)
                      : platform_.files.Peek(kGameFile, now, GameRecord::kReserved, 4, counter);
  if (err != 0) return false;
  return now == seen_stamp_ && counter.size() == 4 && StoredGeneration(counter, 0) == Generation(known_);
}

void StoredGame::NoteStamp() {
  std::string none;
  stamp_known_ = platform_.files.PeekOpened(kGameFile, seen_stamp_, 0, 0, none) == 0;
}

bool StoredGame::ReloadIfChanged() {
  // A node killed in the middle of storing left its journal behind.
  if (CompleteInterruptedJournal(platform_.files) == JournalFound::kDropped && files_.journal_dropped) {
    files_.journal_dropped();
  }
  if (StoredGameUnchanged()) return false;
  // Nobody writes while this node holds the lock: the stamp is the read's.
  NoteStamp();
  std::string dat, clk;
  int err = platform_.files.Read(kGameFile, dat);
  if (err != 0 && err != ENOENT) throw DamagedGameFile{err};
  bool cloak_read = platform_.files.Read(kCloakFile, clk) == 0;
  if (!cloak_read || !GameFromBytes(dat, clk, game_)) {
    // Missing, short or without its cloak file: read as at a start.
    LoadGame(files_, game_);
    NoteStamp();
  }
  if (player_ != 0) {
    std::vector<Notice> more = NewsBetween(known_, game_, player_);
    news.insert(news.end(), more.begin(), more.end());
  }
  // A slot once seen without its commander stays lost to him, even when
  // one of his name enrols into it again.
  if (!CommanderHere()) commander_.lost = true;
  known_ = game_;
  return true;
}

void StoredGame::Store() {
  if (!shared_) {
    FileChanges changes = std::move(pending_);
    pending_ = FileChanges();
    if (!changes.empty()) changes.Commit(platform_.files);
    return;
  }
  bool store = game_ != known_;
  if (store) {
    CountChange(game_);
    // Most commands change the game file alone, which is then replaced in
    // one step, without a journal.
    std::string clk = CloakBytes(game_);
    if (clk != CloakBytes(known_)) pending_.Replace(kCloakFile, std::move(clk));
    pending_.Replace(kGameFile, GameFileBytes(game_));
    known_ = game_;
  }
  FileChanges changes = std::move(pending_);
  pending_ = FileChanges();
  if (!changes.empty()) changes.Commit(platform_.files);
  if (store) NoteStamp();
  ReleaseHold();
}

void StoredGame::ReleaseHold() {
  pending_ = FileChanges();
  int64_t held = platform_.clock.MonotonicMs() - locked_at_;
  platform_.game_lock->Unlock();
  locked_at_ = -1;
  if (held > kLockFaultMs) {
    door_.DoorLogError(LogCode::kLongLock, std::string(kLockFile) + " held " + std::to_string(held) + " ms");
  }
}

void StoredGame::Load() {
  if (!shared_) {
    LoadGame(files_, game_);
    known_ = game_;
    return;
  }
  Refresh();
}

}  // namespace mossgate
