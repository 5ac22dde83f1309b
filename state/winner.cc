// The end of a game: the player who owns every sector while every rival is
// destroyed wins; the win goes into the history and a fresh game begins.
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "state/maintenance.h"
#include "state/message_file.h"

namespace mossgate {

namespace {

inline const char* const kHistoryFile = "MOSSGATE.HST";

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
  if (winner.UserName.size() < 30) line.append(30 - winner.UserName.size(), ' ');
  line += winner.Alias;
  line += "\r\n";
  return line;
}

}  // namespace

void WinnerCheck(Session& s) {
  const GameState& g = s.game;
  std::array<int, MaxPlayers + 1> owned{};
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) ++owned[static_cast<size_t>(PlayerNumber(g.sector(x, y).Owner))];
  }
  int winner = 0;
  for (int p = 1; p <= MaxPlayers && winner == 0; ++p) {
    if (owned[static_cast<size_t>(p)] == MapWidth * MapHeight) winner = p;
  }
  if (winner == 0) return;
  for (int q = 1; q <= MaxPlayers; ++q) {
    if (q != winner && g.player(q).Alive != 0) return;
  }

  Door& d = s.door;
  Files& files = s.platform.files;
  d.DoorColor(9, 0);
  d.DoorWriteLn("We have a Winner!");
  d.DoorNewLines(2);
  // Append creates the history at the first win.
  int err = files.Append(kHistoryFile, HistoryLine(s.platform.clock.Today(), g.player(winner)));
  if (err != 0) FatalIoError(err);
  d.DoorWrite("That Players Name is: ");
  d.DoorColor(15, 0);
  d.DoorWriteLn(g.player(winner).Alias);
  CreateGame(s.game_files, s.game);
  if (files.Exists(kMessageFile)) {
    err = files.Remove(kMessageFile);
    if (err != 0 && err != ENOENT) FatalIoError(err);
  }
  d.DoorNewLines(2);
  d.DoorWriteLn("The Game will now be Reset.");
}

}  // namespace mossgate
