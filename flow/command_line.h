// What the program was asked to do by its parameters: a door session or a
// local game (as every BBS starts it), a sysop command run from the shell in
// the game folder, the help or the version. Decided before anything else
// runs, so that the help, the version and a mistyped option touch no file.
#pragma once

#include <string>
#include <vector>

namespace mossgate {

enum class Command {
  kPlay,  // a door session or a local game: the parameters go to the door
  kHelp,
  kVersion,
  kInit,
  kReset,
  kPlayers,
  kRemove,
  kCheck,
  kLeague,
  kUsageError,
};

struct CommandLine {
  Command command = Command::kPlay;
  std::string operand;  // init: the folder; remove: the player; league: what
  bool backup = false;  // reset --backup
  bool yes = false;     // reset, remove: --yes, asked nothing
  std::string error;    // kUsageError: one line saying what is wrong
  // kPlay: the parameters for the door, --charset=NAME taken out, and its
  // NAME (empty when not given).
  std::vector<std::string> door_args;
  std::string charset;
};

// args are the program parameters without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, ending in a line end.
std::string UsageText();
// "MossGate 1.20" and a line end.
std::string VersionText();

}  // namespace mossgate
