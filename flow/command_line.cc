#include "flow/command_line.h"

#include "door/caller_charset.h"
#include "flow/main_program.h"

namespace mossgate {

namespace {

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// What reset and remove take instead of asking.
const char* const kYes = "--yes";

// Two letters or more and nothing else.
bool IsWord(const std::string& a) {
  if (a.size() < 2) return false;
  for (char c : a) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

CommandLine Error(std::string what) {
  CommandLine c;
  c.command = Command::kUsageError;
  c.error = std::move(what);
  return c;
}

CommandLine Of(Command command, std::string operand = {}) {
  CommandLine c;
  c.command = command;
  c.operand = std::move(operand);
  return c;
}

CommandLine ParseCommand(const std::vector<std::string>& args) {
  if (args.empty()) return Of(Command::kPlay);
  for (const std::string& a : args) {
    if (IsHelp(a)) return Of(Command::kHelp);
  }
  const std::string& first = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (first == "--version") return Of(Command::kVersion);
  if (first == "-D") return rest.empty() ? Error("-D needs the path of the drop file") : Of(Command::kPlay);
  // A BBS passes L, /L or words of its own to a door; only a dash marks an
  // option, and every option is known.
  if (first.size() > 1 && first[0] == '-') return Error("unknown option '" + first + "'");

  if (first == "init") {
    if (rest.size() != 1) return Error("init needs one folder: mossgate init DIR");
    return Of(Command::kInit, rest[0]);
  }
  if (first == "reset") {
    CommandLine c = Of(Command::kReset);
    for (const std::string& a : rest) {
      if (a != "--backup" && a != kYes) return Error("reset takes only --backup and --yes, not '" + a + "'");
      (a == kYes ? c.yes : c.backup) = true;
    }
    return c;
  }
  if (first == "players" || first == "check") {
    if (!rest.empty()) return Error(first + " takes no parameters");
    return Of(first == "players" ? Command::kPlayers : Command::kCheck);
  }
  // "league" alone stays what any word of L is: a local game.
  if (first == "league" && !rest.empty()) {
    if (rest.size() != 1 ||
        (rest[0] != "keygen" && rest[0] != "send" && rest[0] != "receive" && rest[0] != "status"))
      return Error("league needs one of keygen, send, receive, status");
    return Of(Command::kLeague, rest[0]);
  }
  if (first == "remove") {
    // The name may come as one quoted word or as several.
    std::string name;
    bool yes = false;
    for (const std::string& a : rest) {
      if (a == kYes) {
        yes = true;
      } else {
        name += (name.empty() ? "" : " ") + a;
      }
    }
    if (name.find_first_not_of(' ') == std::string::npos)
      return Error("remove needs the player's name or alias");
    CommandLine c = Of(Command::kRemove, name);
    c.yes = yes;
    return c;
  }
  // A word a sysop types (help, list, status) is a mistake, not a door
  // session: BBSes pass single letters, numbers and paths, and a word that
  // starts with L asks for the local game.
  if (IsWord(first) && first[0] != 'L' && first[0] != 'l') return Error("unknown command '" + first + "'");
  return Of(Command::kPlay);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // The host's --charset=NAME may stand anywhere among a door session's
  // parameters; the others keep their places.
  std::vector<std::string> rest;
  std::string charset;
  for (const std::string& a : args) {
    std::optional<std::string_view> name = CharsetOptionValue(a);
    if (!name) {
      rest.push_back(a);
    } else if (ParseCallerCharset(*name)) {
      charset = *name;
    } else {
      return Error("--charset takes cp437, utf8 or auto, not '" + std::string(*name) + "'");
    }
  }
  CommandLine c = ParseCommand(rest);
  if (!charset.empty() && c.command != Command::kPlay && c.command != Command::kHelp &&
      c.command != Command::kUsageError) {
    return Error("--charset is for a door session, not for " + rest[0]);
  }
  c.door_args = std::move(rest);
  c.charset = std::move(charset);
  return c;
}

std::string UsageText() {
  return "Usage: mossgate [L | -D DROPFILE] [--charset=cp437|utf8|auto]\n"
         "                                     a door session, or a local game with L;\n"
         "                                     --charset: what the caller's terminal takes\n"
         "       mossgate init DIR             set up a new game folder from the skeleton\n"
         "       mossgate reset [--backup] [--yes]\n"
         "                                     start a new game (--backup keeps the old)\n"
         "       mossgate players              list the players of the game here\n"
         "       mossgate remove [--yes] NAME  remove one player (name or alias)\n"
         "       mossgate check                check every file of the game folder\n"
         "       mossgate league keygen|send|receive|status\n"
         "                                     the league of boards (MOSSGATE.LGE)\n"
         "       mossgate --help | --version\n"
         "On a terminal reset and remove ask first; --yes (scripts, cron) does not ask.\n"
         "Run it in the game folder. The manual page mossgate(6) says more.\n";
}

std::string VersionText() { return std::string(kDoorName) + "\n"; }

}  // namespace mossgate
