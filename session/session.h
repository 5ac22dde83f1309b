// One run of the program: the platform it talks to, the door session, the
// game's working copy and the session values every game operation shares.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "platform/files.h"
#include "session/lock_wait.h"
#include "session/stored_game.h"
#include "state/file_changes.h"
#include "state/game_state.h"
#include "state/message_file.h"

namespace mossgate {

class RandomSource;
class GameLock;
class NodeProcesses;
class Signatures;
namespace testing {
struct GameBackDoor;
}

// What the door needs from the outside, and what the game needs besides.
struct Platform : DoorPlatform {
  RandomSource& random;
  // None means one node only: no lock is taken and nothing is shared.
  GameLock* game_lock = nullptr;
  // For the registry of the nodes that play; none leaves it out.
  NodeProcesses* processes = nullptr;
  // The league's signatures; none: the board plays no league.
  Signatures* signatures = nullptr;
};

// How long a command may hold the game before the hold is logged as a
// fault (the waits for it: session/lock_wait.h).
constexpr int kLockFaultMs = 3000;

// The game's usual refusal of a move it cannot make.
inline const char* const kCannotDoThat = "I`m sorry, but you cannot do that!";

// The commander's slot no longer holds him: a newcomer enrolled there, or
// the sysop removed him.
inline const char* const kCommanderGone = "Your commander is no longer in this game.";

struct Session {
  explicit Session(Platform& p);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  Door door;
  GameFiles game_files;

 private:
  // Declared before game: the view is bound to it.
  StoredGame stored_;

 public:
  // The game, read only: it changes through Commit alone.
  const GameState& game;

  int CurrentPlayer = 0;
  std::string LoginName;
  int16_t TurnsPerDay = 200;
  bool MapAllControlled = false;
  bool ExpertMode = false;
  bool QuitFlag = false;
  // The name of the league the board plays in; empty without one, and then
  // nothing of a league is shown or written.
  std::string league;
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

  // A date before the last maintenance's was logged this session.
  bool date_back_logged = false;
  // Shared play: other nodes play the same folder at the same time, and
  // every change is stored by the command that makes it (Commit).
  bool shared = false;
  // What other nodes did that concerns this commander, since it was last told.
  std::vector<Notice>& news;
  // The input as it stood when the game was last brought up to date
  // before a menu, and at the last look before a menu that did look at
  // the stored game and the mail.
  std::optional<Door::InputMark> input_at_look;
  std::optional<Door::InputMark> last_look;

  const Player& me() const { return game.player(CurrentPlayer); }
  int Random(int n);

  // The one way to change the game or a stored file (see StoredGame):
  // change gets a GameChange. A commander's commit finds his slot still
  // his, or stores nothing and ends the session as for a commander
  // destroyed meanwhile.
  template <typename Change>
  auto Commit(Change&& change) {
    return stored_.Commit(CommitFor::kCommander, std::forward<Change>(change));
  }
  // The node's own commit: joining and leaving, the new day, the bulletins.
  template <typename Change>
  auto CommitForNode(Change&& change) {
    return stored_.Commit(CommitFor::kNode, std::forward<Change>(change));
  }
  // Stores the whole game with shared play off (the end of a session); in
  // shared play every change is already stored.
  void Save() {
    if (!shared) CommitForNode([](GameChange& c) { c.Save(); });
  }
  // The commander the session plays from now on, by slot: the login's
  // name, and the alias the slot holds now.
  void PlayAs(int player) {
    CurrentPlayer = player;
    stored_.PlayAs(player, LoginName);
  }
  // The slot still holds the commander (see StoredGame::CommanderHere).
  bool CommanderHere() const { return stored_.CommanderHere(); }
  bool Holding() const { return stored_.Holding(); }
  // A commit is running (for the tests' check that nothing is stored
  // outside one).
  bool InCommit() const { return stored_.InCommit(); }
  void Refresh() { stored_.Refresh(); }
  void LoadShared() { stored_.Load(); }
  void TellWaiting() { stored_.TellWaiting(); }

 private:
  friend struct testing::GameBackDoor;
};

}  // namespace mossgate
