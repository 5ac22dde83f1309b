// One run of the program: the platform it talks to, the door session, the
// game's working copy and the session values every game operation shares.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "door/door.h"
#include "platform/files.h"
#include "state/file_changes.h"
#include "state/game_state.h"
#include "state/message_file.h"

namespace mossgate {

class RandomSource;
class GameLock;
class NodeProcesses;

// What the door needs from the outside, and what the game needs besides.
struct Platform : DoorPlatform {
  RandomSource& random;
  // None means one node only: no lock is taken and nothing is shared.
  GameLock* game_lock = nullptr;
  // For the registry of the nodes that play; none leaves it out.
  NodeProcesses* processes = nullptr;
};

// How long a node waits for another's command to be stored, how long
// before the caller is told why nothing happens, and how long a command
// may hold the game before the hold is logged as a fault.
constexpr int kLockWaitMs = 30000;
constexpr int kLockNoticeMs = 1000;
constexpr int kLockFaultMs = 3000;
inline const char* const kPleaseWait = "Another node is updating the game, Please wait...";

// The game's usual refusal of a move it cannot make.
inline const char* const kCannotDoThat = "I`m sorry, but you cannot do that!";

// A line of news from another node, in the colour it is told in.
struct Notice {
  PcColor colour = kWhite;
  std::string text;
  bool operator==(const Notice&) const = default;
};

struct Session {
  explicit Session(Platform& p);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  Door door;
  GameFiles game_files;
  GameState game;

  int CurrentPlayer = 0;
  std::string LoginName;
  int16_t TurnsPerDay = 200;
  bool MapAllControlled = false;
  bool ExpertMode = false;
  bool QuitFlag = false;
  int32_t FighterPrice = 100;
  // The direction key of the last move, for the retreat out of a fight.
  int LastMoveKey = 0;
  // Set while the login's scan shows the caller's messages.
  std::optional<MailScan> mail_scan;
  // What the last look for mail from others found, and the message file's
  // stamp when it looked.
  struct MailLook {
    FileStamp stamp;
    bool waiting = false;
  };
  std::optional<MailLook> mail_look;

  // Shared play: other nodes play the same folder at the same time, and
  // every change is stored by the command that makes it (Commit).
  bool shared = false;
  // What other nodes did that concerns this commander, since it was last told.
  std::vector<Notice> news;
  // The input as it stood when the game was last brought up to date
  // before a menu.
  std::optional<Door::InputMark> input_at_look;

  Player& me() { return game.player(CurrentPlayer); }
  int Random(int n);
  // Stores the whole game; in shared play every change is already stored.
  void Save() {
    if (!shared) SaveGame(game_files, game);
  }
  // Saves the game and drops the mail of slots just cleared, together; in
  // shared play the commit it is part of stores both.
  void SaveDroppingMailOf(const std::set<int>& slots);
  // In shared play, while holding the game: files the commit stores
  // together with the game (the game files themselves are stored from
  // game).
  FileChanges& Pending() { return pending_; }

  // Runs change on the stored game as it is now and stores what it
  // changed: in shared play under the lock, after bringing game up to
  // date with what other nodes stored, so change must check again what
  // it relies on (the caller was asked on an older copy). change talks
  // to nobody: a slow line must not hold the game. Without shared play it
  // only runs change; so does a commit within another.
  template <typename Change>
  auto Commit(Change&& change) -> decltype(change());

  // The lock, and the stored game brought into game when another node has
  // changed it (with the news of it). In shared play only.
  void HoldGame();
  // Stores game when it differs from what was last stored or read, and
  // gives the lock up.
  void StoreAndRelease();
  // Gives the lock up without storing (after a failure).
  void ReleaseHold();
  bool Holding() const { return locked_at_ >= 0; }
  // Brings game up to date without changing anything. Most screens find
  // the stored game as this node left it, which a look tells without the
  // lock: the game file is only ever replaced whole, and a journal left
  // behind is completed under the lock first.
  void Refresh();
  // Reads the game at start-up, under the lock in shared play.
  void LoadShared();
  // Tells the caller, once a wait, that another node holds the game.
  void TellWaiting();

 private:
  void TakeLock();
  bool ReloadIfChanged();
  // Whether the game file is still the one this node last read or wrote:
  // its stamp and its change counter as they were.
  bool StoredGameUnchanged();
  void NoteStamp();
  // The game as this node last read or wrote it: the news is what lies
  // between that and a fresh read.
  GameState known_;
  FileStamp seen_stamp_;
  bool stamp_known_ = false;
  int64_t locked_at_ = -1;
  bool stray_logged_ = false;
  bool wait_told_ = false;
  // What a commit stores together with the game.
  FileChanges pending_;
};

template <typename Change>
auto Session::Commit(Change&& change) -> decltype(change()) {
  // A commit inside another is part of it.
  if (!shared || Holding()) return change();
  HoldGame();
  struct Release {
    Session& s;
    ~Release() {
      if (s.Holding()) s.ReleaseHold();
    }
  } release{*this};
  if constexpr (std::is_void_v<decltype(change())>) {
    change();
    StoreAndRelease();
  } else {
    auto result = change();
    StoreAndRelease();
    return result;
  }
}

}  // namespace mossgate
