// One run of the program: the platform it talks to, the door session, the
// game's working copy and the session values every game operation shares.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "door/door.h"
#include "state/game_state.h"
#include "state/message_file.h"

namespace mossgate {

class RandomSource;
class GameLock;

// What the door needs from the outside, and what the game needs besides.
struct Platform : DoorPlatform {
  RandomSource& random;
  // Taken before the game is first loaded; none means one node only.
  GameLock* game_lock = nullptr;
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

  Player& me() { return game.player(CurrentPlayer); }
  int Random(int n);
  void Save() { SaveGame(game_files, game); }
  // Saves the game and drops the mail of slots just cleared, together.
  void SaveDroppingMailOf(const std::set<int>& slots);
};

}  // namespace mossgate
