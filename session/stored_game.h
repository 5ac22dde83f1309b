// The game as this node holds it, and the one way it changes: a commit.
// Dialogues read the game through a read-only view; a commit is handed the
// game to change, and runs under the lock on the game as stored now (read
// again if another node changed it) and is stored before the lock goes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "door/palette.h"
#include "platform/files.h"
#include "state/file_changes.h"
#include "state/game_state.h"

namespace mossgate {

struct Platform;
class Door;
class StoredGame;

namespace testing {
struct GameBackDoor;
}

// A line of news from another node, in the colour it is told in.
struct Notice {
  PcColor colour = kWhite;
  std::string text;
  bool operator==(const Notice&) const = default;
};

// What a commit is handed: the game as stored now, to change, and the
// files stored together with it.
class GameChange {
 public:
  GameState& game() { return game_; }
  // The commander of the session (0 before the login).
  Player& me() { return game_.player(player_); }
  // Files stored with the game, in the same step.
  FileChanges& pending();
  // Stores the game now with shared play off (where the session holds
  // the game and stores it at its end); in shared play the commit does.
  void Save();
  // The same, dropping the mail of slots just cleared together with it.
  void SaveDroppingMailOf(const std::set<int>& slots);

 private:
  friend class StoredGame;
  GameChange(StoredGame& stored, GameState& game, int player)
      : stored_(stored), game_(game), player_(player) {}
  StoredGame& stored_;
  GameState& game_;
  int player_;
};

// Tells the caller the slot is no longer his commander's and ends the
// session, storing nothing more of his.
[[noreturn]] void EndForLostCommander(Door& d);

// Whose commit it is: the commander's own is refused, and the session
// ended, once the slot no longer holds him; the node's own (joining and
// leaving, the new day, the bulletins) is not.
enum class CommitFor { kCommander, kNode };

class StoredGame {
 public:
  // shared and player are the session's: whether other nodes play the
  // folder, and the commander's slot.
  StoredGame(Platform& platform, Door& door, GameFiles& files, const bool& shared, const int& player);
  StoredGame(const StoredGame&) = delete;
  StoredGame& operator=(const StoredGame&) = delete;

  const GameState& game() const { return game_; }

  // Runs change on the stored game as it is now and stores what it
  // changed: in shared play under the lock, after bringing the game up to
  // date with what other nodes stored, so change must check again what
  // it relies on (the caller was asked on an older copy). change talks
  // to nobody: a slow line must not hold the game. A commit within
  // another is part of it.
  template <typename Change>
  auto Commit(CommitFor who, Change&& change) -> std::invoke_result_t<Change, GameChange&>;

  // The commander this session plays from now on: his slot, name and
  // alias as the game holds them.
  void PlayAs(int player, const std::string& name);
  // Whether the commander's slot still holds him: his name and his alias,
  // and not emptied since he logged in (a newcomer of his name may have
  // enrolled since).
  bool CommanderHere() const;

  bool Holding() const { return locked_at_ >= 0; }
  bool InCommit() const { return depth_ > 0; }
  // Brings the game up to date without changing anything. Most screens
  // find the stored game as this node left it, which a look tells without
  // the lock: the game file is only ever replaced whole, and a journal
  // left behind is completed under the lock first.
  void Refresh();
  // Reads the game at start-up, under the lock in shared play.
  void Load();
  // Tells the caller, once a wait, that another node holds the game.
  void TellWaiting();
  // What other nodes did that concerns this commander, since it was last
  // told.
  std::vector<Notice> news;

 private:
  friend class GameChange;
  friend struct testing::GameBackDoor;

  // The lock, and the stored game brought in when another node has
  // changed it (with the news of it). In shared play only.
  void HoldGame();
  // Stores the game when it differs from what was last stored or read,
  // and gives the lock up; without shared play only the pending files.
  void Store();
  // Gives the lock up without storing (after a failure).
  void ReleaseHold();
  void TakeLock();
  bool ReloadIfChanged();
  // Whether the game file is still the one this node last read or wrote:
  // its stamp and its change counter as they were.
  bool StoredGameUnchanged();
  void NoteStamp();

  Platform& platform_;
  Door& door_;
  GameFiles& files_;
  const bool& shared_;
  const int& player_;
  GameState game_;
  // The game as this node last read or wrote it: the news is what lies
  // between that and a fresh read.
  GameState known_;
  FileStamp seen_stamp_;
  bool stamp_known_ = false;
  int64_t locked_at_ = -1;
  int depth_ = 0;
  bool stray_logged_ = false;
  bool wait_told_ = false;
  // What a commit stores together with the game.
  FileChanges pending_;
  // The commander the session plays.
  struct Commander {
    int slot = 0;
    std::string name;
    std::string alias;
    bool lost = false;
  } commander_;
};

template <typename Change>
auto StoredGame::Commit(CommitFor who, Change&& change) -> std::invoke_result_t<Change, GameChange&> {
  GameChange handle(*this, game_, player_);
  if (depth_ > 0) return change(handle);
  struct Outer {
    StoredGame& g;
    explicit Outer(StoredGame& stored) : g(stored) { ++g.depth_; }
    ~Outer() {
      if (g.depth_ > 0) --g.depth_;
      g.pending_ = FileChanges();
      if (g.Holding()) g.ReleaseHold();
    }
  } outer{*this};
  if (shared_) HoldGame();
  if (who == CommitFor::kCommander && !CommanderHere()) {
    // Nothing is stored; what the way out stores is the node's own.
    if (Holding()) ReleaseHold();
    depth_ = 0;
    EndForLostCommander(door_);
  }
  if constexpr (std::is_void_v<std::invoke_result_t<Change, GameChange&>>) {
    change(handle);
    Store();
  } else {
    auto result = change(handle);
    Store();
    return result;
  }
}

}  // namespace mossgate
