// What a sysop does from the shell, beside the door: set up a game folder,
// start a new game, list or remove players and check the folder. Each runs
// in the game folder (init excepted) and is safe while callers play: what
// changes the game takes the game lock first, waiting a few seconds for it,
// and what only reads goes on without it, since the game files are always
// replaced whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mossgate {

class Clock;
class Files;
class GameLock;
class NodeProcesses;
class RandomSource;
class Signatures;

struct SysopPlatform {
  Files& files;
  Clock& clock;
  RandomSource& random;
  GameLock& lock;
  std::function<void(const std::string&)> out;  // the report (standard output)
  std::function<void(const std::string&)> err;  // what went wrong (standard error)
  // Whether the nodes in MOSSGATE.NOD still run; none: not looked at.
  NodeProcesses* processes = nullptr;
  // The league's keys and signatures; none: the league commands cannot run.
  Signatures* signatures = nullptr;
  // Asks the sysop a yes/no question and gives the answer; none: reset and
  // remove go ahead without asking (--yes).
  std::function<bool(const std::string& question)> confirm = {};
};

// How long a command waits for a session to let go of the game.
constexpr int kSysopLockWaitMs = 3000;

// Each returns the exit status: 0 when done, 1 when it could not be done or
// (check) a fault was found; the reason is on err.

// Copies every file of the first skeleton folder that has a MOSSGATE.CFG
// into dir (created when missing). Refuses a folder that holds a game.
int InitGameFolder(SysopPlatform& p, const std::vector<std::string>& skeletons, const std::string& dir);
// A fresh galaxy, keeping the configuration, the texts, the turns file and
// the winners' history; with backup, the old game first goes into a dated
// folder backup-YYYY-MM-DD.
int ResetGame(SysopPlatform& p, bool backup);
// Name, alias, score, sectors and last played, in the rankings' order.
int PrintPlayers(SysopPlatform& p);
// Empties the player's slot (found by name or alias); its sectors become
// neutral and alliances with it end.
int RemovePlayer(SysopPlatform& p, const std::string& name);
// Every file of the game folder: present, readable and in range.
int CheckGameFolder(SysopPlatform& p);
// mossgate league keygen|send|receive|status: a new key pair for this
// board (and the member line for the others), this board's packet now, the
// members' packets now, and what the league holds.
int LeagueCommand(SysopPlatform& p, const std::string& what);

}  // namespace mossgate
