/*
 * Ends a game that has been won and prepares the next. WinnerOf counts the sectors of each player
 * and then looks for living rivals; DeclareWinner turns a win into a history line, a fresh game
 * record and the removal of the mail, all gathered in one FileChanges. WinnerCheck commits that
 * set and passes the alias on to TellWinner.
 */
#include "days/winner.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "state/file_changes.h"
#include "state/message_file.h"

namespace mossgate {

namespace {

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// "MM/DD/YY  ", the name padded to 30, the alias, CR LF.
std::string HistoryLine(const Date& date, const Player& winner) {
  std::string line =
      TwoDigits(date.month) + "/" + TwoDigits(date.day) + "/" + TwoDigits(date.year % 100) + "  ";
  line += winner.UserName;
  // The guard keeps the unsigned difference from wrapping; a name of 30 characters or more runs
  // straight into the alias.
  if (winner.UserName.size() < 30) line.append(30 - winner.UserName.size(), ' ');
  line += winner.Alias;
  line += "\r\n";
  return line;
}

}  // namespace

int WinnerOf(const GameState& g) {
  std::array<int, MaxPlayers + 1> owned{};
  for (int x = 1; x <= MapWidth; ++x) {
    // Index 0 gathers the sectors without a player, which the search below leaves out by starting
    // at 1.
    for (int y = 1; y <= MapHeight; ++y) ++owned[static_cast<size_t>(PlayerNumber(g.sector(x, y).Owner))];
  }
  int winner = 0;
  for (int p = 1; p <= MaxPlayers && winner == 0; ++p) {
    if (owned[static_cast<size_t>(p)] == MapWidth * MapHeight) winner = p;
  }
  if (winner == 0) return 0;
  for (int q = 1; q <= MaxPlayers; ++q) {
    if (q != winner && g.player(q).Alive != 0) return 0;
  }
  return winner;
}

std::optional<std::string> DeclareWinner(GameFiles& env, GameState& g, FileChanges& changes) {
  int winner = WinnerOf(g);
  if (winner == 0) return std::nullopt;
  Files& files = env.files;
  // The win in the history, the fresh game and the end of the old mail
  // change together: a crash between them would record the win again.
  std::string history;
  int err = files.Read(kHistoryFile, history);
  // With no history file yet, the text stays empty and this win becomes its first line. Any other
  // error has to stop here, since replacing the file would drop the earlier wins.
  if (err != 0 && err != ENOENT) FatalIoError(err, kHistoryFile);
  changes.Replace(kHistoryFile, history + HistoryLine(env.clock.Today(), g.player(winner)));
  std::string alias = g.player(winner).Alias;
  changes.Replace(kGameFile, RecordBytes(FreshGame(env, g)));
  if (files.Exists(kMessageFile)) changes.Remove(kMessageFile);
  return alias;
}

void TellWinner(Door& d, const std::string& alias) {
  d.DoorColor(kLightBlue);
  d.DoorWriteLn("We have a Winner!");
  d.DoorNewLines(2);
  d.DoorWrite("That Players Name is: ");
  d.DoorColor(kWhite);
  d.DoorWriteLn(alias);
  d.DoorNewLines(2);
  d.DoorWriteLn("The Game will now be Reset.");
}

void WinnerCheck(GameFiles& env, GameState& g, Door& d) {
  FileChanges changes;
  std::optional<std::string> alias = DeclareWinner(env, g, changes);
  if (!alias) return;
  changes.Commit(env.files);
  TellWinner(d, *alias);
}

}  // namespace mossgate
