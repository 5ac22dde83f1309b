/*
 * Feeds ParseCommandLine tables of parameter lists and compares the fields of the CommandLine that
 * comes back, then checks the version and usage texts. Accepted lines, mistakes and the charset
 * option have tables of their own, because they fill different fields. No row depends on another:
 * a row is one fresh call, and a failed check does not stop the rows after it.
 */
#include "flow/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mossgate {
namespace {

// Fields with defaults let a row name only what differs from an untouched CommandLine. They are
// filled in order, so a row that sets yes must spell out operand and backup too.
struct Case {
  std::vector<std::string> args;
  Command command;
  std::string operand = {};
  bool backup = false;
  bool yes = false;
};

// An unknown single word is not always a mistake: "list" and a bare "league" go to the door, while
// "help" is refused in the next table. --help wins even after reset, and the words after remove
// are joined by one space, so "john", "doe" gives "john doe".
TEST(CommandLine, EachCommandAndEveryWayABbsStartsTheDoor) {
  const Case cases[] = {
      {{}, Command::kPlay},
      {{"L"}, Command::kPlay},
      {{"/L"}, Command::kPlay},
      {{"Local"}, Command::kPlay},
      {{"X"}, Command::kPlay},
      {{"7"}, Command::kPlay},
      {{"/N"}, Command::kPlay},
      {{"DOOR.SYS"}, Command::kPlay},
      {{"list"}, Command::kPlay},
      {{"-D", "/bbs/node1/door32.sys"}, Command::kPlay},
      {{"--help"}, Command::kHelp},
      {{"-h"}, Command::kHelp},
      {{"reset", "--help"}, Command::kHelp},
      {{"--version"}, Command::kVersion},
      {{"init", "/srv/game"}, Command::kInit, "/srv/game"},
      {{"reset"}, Command::kReset},
      {{"reset", "--backup"}, Command::kReset, "", true},
      {{"players"}, Command::kPlayers},
      {{"remove", "John Doe"}, Command::kRemove, "John Doe"},
      {{"remove", "john", "doe"}, Command::kRemove, "john doe"},
      {{"reset", "--yes", "--backup"}, Command::kReset, "", true, true},
      {{"remove", "--yes", "john", "doe"}, Command::kRemove, "john doe", false, true},
      {{"check"}, Command::kCheck},
      {{"league", "keygen"}, Command::kLeague, "keygen"},
      {{"league", "status"}, Command::kLeague, "status"},
      {{"league"}, Command::kPlay},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep [john][doe] apart from [john doe] in a failure message.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    CommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.command, c.command) << shown;
    EXPECT_EQ(got.operand, c.operand) << shown;
    EXPECT_EQ(got.backup, c.backup) << shown;
    EXPECT_EQ(got.yes, c.yes) << shown;
    EXPECT_EQ(got.error, "") << shown;
  }
}

// Messages are compared whole, so a change of wording in the parser must be made here too. A name
// of blanks counts as no name.
TEST(CommandLine, MistakesGiveOneLineSayingWhat) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frob"}, "unknown option '--frob'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-D"}, "-D needs the path of the drop file"},
      {{"init"}, "init needs one folder: mossgate init DIR"},
      {{"init", "a", "b"}, "init needs one folder: mossgate init DIR"},
      {{"reset", "--all"}, "reset takes only --backup and --yes, not '--all'"},
      {{"players", "all"}, "players takes no parameters"},
      {{"check", "-v"}, "check takes no parameters"},
      {{"remove"}, "remove needs the player's name or alias"},
      {{"remove", " "}, "remove needs the player's name or alias"},
      {{"help"}, "unknown command 'help'"},
      {{"Status", "x"}, "unknown command 'Status'"},
      {{"league", "sync"}, "league needs one of keygen, send, receive, status"},
      {{"league", "send", "now"}, "league needs one of keygen, send, receive, status"},
  };
  for (const auto& [args, error] : cases) {
    CommandLine got = ParseCommandLine(args);
    EXPECT_EQ(got.command, Command::kUsageError) << error;
    EXPECT_EQ(got.error, error);
    EXPECT_EQ(got.error.find('\n'), std::string::npos);
  }
}

// The name comes back as typed: AUTO stays in capitals.
TEST(CommandLine, TheCharsetStandsAnywhereInADoorSessionAndLeavesTheRest) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> door_args;
    std::string charset;
  } cases[] = {
      {{"-D", "DOOR.SYS", "--charset=utf8"}, {"-D", "DOOR.SYS"}, "utf8"},
      {{"--charset=AUTO", "-D", "DOOR.SYS"}, {"-D", "DOOR.SYS"}, "AUTO"},
      {{"L", "--charset=cp437"}, {"L"}, "cp437"},
      {{"-D", "DOOR.SYS"}, {"-D", "DOOR.SYS"}, ""},
  };
  for (const auto& c : cases) {
    CommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.command, Command::kPlay) << c.charset;
    EXPECT_EQ(got.door_args, c.door_args) << c.charset;
    EXPECT_EQ(got.charset, c.charset);
  }
  // An empty name after the equals sign is a mistake, unlike leaving the option out, which gives
  // an empty charset and no error.
  const std::pair<std::vector<std::string>, std::string> wrong[] = {
      {{"-D", "DOOR.SYS", "--charset=latin1"}, "--charset takes cp437, utf8 or auto, not 'latin1'"},
      {{"--charset="}, "--charset takes cp437, utf8 or auto, not ''"},
      {{"check", "--charset=utf8"}, "--charset is for a door session, not for check"},
  };
  for (const auto& [args, error] : wrong) EXPECT_EQ(ParseCommandLine(args).error, error);
}

TEST(CommandLine, TheVersionIsTheDoorsName) { EXPECT_EQ(VersionText(), "MossGate 1.20\n"); }

// The usage comes with every mistake, on the sysop's terminal.
TEST(CommandLine, TheUsageFitsEightyColumns) {
  std::istringstream usage(UsageText());
  // getline drops the line end, so exactly 80 characters still pass.
  for (std::string line; std::getline(usage, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace mossgate
